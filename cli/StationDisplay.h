#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Station.h"

namespace telikon::cli {

using station::StationDisplay;
using station::UnitQueue;

// On a terminal: one line per port that changes in place, and the count below them.
// Otherwise (a file, a pipe): one plain line per change.
std::unique_ptr<StationDisplay> MakeStationDisplay(std::ostream& out, bool terminal,
                                                   std::vector<std::string> portLabels);

}  // namespace telikon::cli
