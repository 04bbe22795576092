#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Journal.h"
#include "UnitQueue.h"
#include "UnitsTable.h"

namespace telikon::station {

// Why a port with a module on it gets no unit for a while, other than every unit being taken.
struct WorkHoldup {
    // The journal cannot be reached (`reason` says why); without it, the kept attempts are being
    // recorded.
    bool journalAway = false;
    std::string reason;
    std::size_t attemptsKept = 0;  // ended attempts that wait to be recorded
};

// Another station at work on the same shared journal, as the floor last counted it.
struct StationAtWork {
    std::string name;
    std::size_t programmed = 0;  // units it recorded as programmed in this batch
    std::size_t failed = 0;      // attempts of it that failed in this batch
    std::size_t inHand = 0;      // units it holds a live claim on
};

// Where a station's ports take their units from and where their attempts go: the station's own
// queue and journal, or a floor of stations sharing one database. Safe to use from every port's
// thread at once.
class StationWork {
  public:
    virtual ~StationWork() = default;

    // The next unit for a port with a module on it, now theirs alone; nothing when none may be
    // taken now (see Holdup).
    virtual const UnitRow* Take() = 0;
    // Records the attempt at a unit Take gave and passes the unit on: done, back in line, or
    // failed for good. False when the attempt is only kept for now, to be recorded later.
    virtual bool Finish(const UnitRow& row, const Attempt& attempt) = 0;

    // Every unit is programmed or has failed for good: the station's work is over.
    virtual bool AllDone() = 0;
    // Waits until a unit is taken or ends, or `limit` has passed.
    virtual void WaitForChange(std::chrono::milliseconds limit) = 0;
    virtual UnitQueue::Counts Tally() = 0;

    // Why Take may give nothing for a while; nothing when nothing holds the work up.
    virtual std::optional<WorkHoldup> Holdup() = 0;
    // The other stations at work on a shared journal, as last counted; never waits on the
    // database. None for a station on its own.
    virtual std::vector<StationAtWork> OtherStations() { return {}; }
    // Ends the work: whatever is kept is recorded now if it can be. Failed, with the first attempt
    // that could not be recorded, when one could not.
    virtual JournalStatus Close() = 0;
};

}  // namespace telikon::station
