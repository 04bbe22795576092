#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "StationWork.h"

namespace telikon::station {

// One station's own work: its queue in memory, and a journal it alone writes. A unit the journal
// holds as programmed is not taken again.
class LocalWork final : public StationWork {
  public:
    // Reads the journal's programmed units among `rows`; `failure` says why when it cannot. With
    // `retryFailed`, the queue is only the units the journal holds as failed and never
    // programmed (FailedAmong), each with `maxFailures` new tries: the run's tally counts them
    // alone.
    LocalWork(const std::vector<UnitRow>& rows, Journal& journal, int maxFailures,
              JournalStatus& failure, bool retryFailed = false);

    const UnitRow* Take() override { return queue_->Take(); }
    bool Finish(const UnitRow& row, const Attempt& attempt) override;
    bool AllDone() override { return queue_->AllDone(); }
    void WaitForChange(std::chrono::milliseconds limit) override { queue_->WaitForChange(limit); }
    UnitQueue::Counts Tally() override { return queue_->Tally(); }
    std::optional<WorkHoldup> Holdup() override { return std::nullopt; }
    JournalStatus Close() override;

  private:
    Journal& journal_;
    std::vector<UnitRow> retried_;  // a retry's units, which its queue points into
    std::unique_ptr<UnitQueue> queue_;
    std::mutex mutex_;
    JournalStatus recorded_;  // the first record that failed
};

}  // namespace telikon::station
