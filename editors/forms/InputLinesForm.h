#pragma once

// The input lines editor without its window: five check boxes per input line, L1 to L10, of
// which the dialog shows L1 and L2; the hidden rows carry the other lines' bits through.

#include <array>
#include <optional>
#include <string>

#include "ConfigImage.h"
#include "DataExchange.h"

namespace telikon {

class InputLinesForm {
  public:
    static constexpr int kLines = 10;
    static constexpr int kColumns = 5;  // number 1, number 2, number 3, WL, WYL
    static constexpr int kFirstId = 1022;

    // Control id of line (1..10), column (0..4).
    static constexpr int ControlId(int line, int column) {
        return kFirstId + kColumns * (line - 1) + column;
    }

    // Member k belongs to control kFirstId + k.
    std::array<bool, kLines * kColumns> checks{};

    void Load(const ConfigImage& image);
    ControlValues Show() const;
    std::optional<ExchangeFailure> Take(const ControlValues& values);  // never fails
    void Store(ConfigImage& image) const;
};

}  // namespace telikon
