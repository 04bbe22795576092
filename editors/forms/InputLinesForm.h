#pragma once

// The input lines editor without its window: five check boxes per input line, L1 to L10, of
// which the dialog shows L1 and L2; the hidden rows carry the other lines' bits through.

#include <array>
#include <optional>
#include <string>

#include "ConfigImage.h"
#include "DataExchange.h"
#include "EditorIds.h"

namespace telikon {

class InputLinesForm {
  public:
    static constexpr int kLines = input_lines_id::kLines;
    static constexpr int kColumns = input_lines_id::kColumns;

    // Member k belongs to control input_lines_id::kFirst + k.
    std::array<bool, kLines * kColumns> checks{};

    void Load(const ConfigImage& image);
    ControlValues Show() const;
    std::optional<ExchangeFailure> Take(const ControlValues& values);  // never fails
    void Store(ConfigImage& image) const;
};

}  // namespace telikon
