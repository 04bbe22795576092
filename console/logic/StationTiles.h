#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "PortState.h"
#include "StationWindowView.h"
#include "StationWork.h"
#include "UnitQueue.h"

namespace telikon {

// A port's tile before the run has said anything of it: its slot label and port, waiting.
StationTile FirstTile(std::string slot, std::string device);

// The tile after `previous` once its port reports `state`. A verdict (programmed, failed) stays
// until the port waits for a module again, which it reports only once the module is off: the
// operator sees which module to take away and why, even after the station has stopped.
StationTile NextTile(const StationTile& previous, const station::PortState& state);

// Another station on the shared journal, one line of its pane: "B2: programmed 40, failed 1, in
// progress 3".
std::string OtherStationLine(const station::StationAtWork& other);

// What the tallies across the top show of a run.
struct TallyInputs {
    station::UnitQueue::Counts counts;
    std::size_t programmedAtStart = 0;  // already programmed when this run began
    std::int64_t elapsedUs = 0;         // since Start
};

// The counts, this run's rate ("124 units/h"), its elapsed time ("1:02:03") and when it should
// end, as `timeOfDay` tells that many seconds from now ("14:35"); "–" where nothing can be told.
StationTallies TalliesOf(const TallyInputs& inputs,
                         const std::function<std::string(std::int64_t)>& timeOfDay);

}  // namespace telikon
