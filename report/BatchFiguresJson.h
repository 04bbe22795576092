#pragma once

#include <nlohmann/json.hpp>

#include "BatchFigures.h"

namespace telikon::report {

// The figures of a batch as one JSON object under fixed keys, for scripts and dashboards: the
// same numbers the report's charts and tables show. A value the journal does not have is null.
nlohmann::json BatchFiguresJson(const station::BatchFigures& figures);

}  // namespace telikon::report
