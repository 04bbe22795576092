#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RetryRule.h"
#include "UnitsTable.h"

namespace telikon::station {

// Which unit a free port programs next. A failed unit goes back to the end of the queue until it
// has failed `maxFailures` times; an interrupted one goes back without counting. Thread-safe.
class UnitQueue {
  public:
    UnitQueue(const std::vector<UnitRow>& rows, const std::set<std::string>& alreadyProgrammed,
              int maxFailures = kFailuresBeforeGivingUp);

    // The next unit to program, or nothing when none is waiting now.
    const UnitRow* Take();
    void Programmed(const UnitRow& row);
    void Failed(const UnitRow& row);
    void Interrupted(const UnitRow& row);

    // Nothing waits and nothing is under way: every unit is programmed or has failed for good.
    bool AllDone() const;
    // Waits until a unit is taken or ends, or `limit` has passed: a port that waits for its
    // module wakes at once when the station's work is done.
    void WaitForChange(std::chrono::milliseconds limit) const;

    struct Counts {
        std::size_t programmed = 0;  // in this run and before it
        std::size_t failed = 0;      // failed for good
        std::size_t underWay = 0;
        std::size_t waiting = 0;
        std::size_t total = 0;
    };
    Counts Tally() const;

  private:
    // AllDone with mutex_ held.
    bool AllDoneHeld() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<const UnitRow*> waiting_;  // taken from the front of many thousands
    std::size_t underWay_ = 0;
    std::size_t programmed_ = 0;
    std::size_t failedForGood_ = 0;
    std::size_t total_ = 0;
    std::map<std::string, int> failures_;
    int maxFailures_;
};

}  // namespace telikon::station
