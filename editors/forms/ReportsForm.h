#pragma once

// The reports and control editor without its window: which numbers get the report, may call
// for one (CLIP) and may control the module by SMS, and whether inputs are ignored at start.

#include <array>
#include <optional>

#include "ConfigImage.h"
#include "DataExchange.h"

namespace telikon {

namespace reports_id {
inline constexpr int kReportPhone1 = 1022;
inline constexpr int kReportPhone2 = 1023;
inline constexpr int kReportPhone3 = 1024;
inline constexpr int kClipPhone1 = 1025;
inline constexpr int kClipPhone2 = 1026;
inline constexpr int kClipPhone3 = 1027;
inline constexpr int kControlPhone1 = 1028;
inline constexpr int kControlPhone2 = 1029;
inline constexpr int kControlPhone3 = 1030;
inline constexpr int kClipAnyNumber = 1031;
inline constexpr int kControlAnyNumber = 1032;
inline constexpr int kIgnoreInputsAtStart = 1038;
}  // namespace reports_id

class ReportsForm {
  public:
    static constexpr std::array<int, 12> kControlIds{
        reports_id::kReportPhone1,     reports_id::kReportPhone2,
        reports_id::kReportPhone3,     reports_id::kClipPhone1,
        reports_id::kClipPhone2,       reports_id::kClipPhone3,
        reports_id::kControlPhone1,    reports_id::kControlPhone2,
        reports_id::kControlPhone3,    reports_id::kClipAnyNumber,
        reports_id::kControlAnyNumber, reports_id::kIgnoreInputsAtStart};

    // Flag k belongs to control kControlIds[k].
    std::array<bool, kControlIds.size()> flags{};

    void Load(const ConfigImage& image);
    ControlValues Show() const;
    std::optional<ExchangeFailure> Take(const ControlValues& values);  // never fails
    void Store(ConfigImage& image) const;
};

}  // namespace telikon
