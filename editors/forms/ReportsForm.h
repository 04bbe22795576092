#pragma once

// The reports and control editor without its window: which numbers get the report, may call
// for one (CLIP) and may control the module by SMS, and whether inputs are ignored at start.

#include <array>
#include <optional>

#include "ConfigImage.h"
#include "DataExchange.h"
#include "EditorIds.h"

namespace telikon {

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
