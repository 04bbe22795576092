#pragma once

namespace telikon::station {

// A unit that failed this many times is given up for the run, on one station or a floor of them:
// a module that failed so often is more likely faulty than unlucky, and the rest of the batch
// should not wait behind it.
inline constexpr int kFailuresBeforeGivingUp = 3;

}  // namespace telikon::station
