/*
 * Hands out units from a shared queue under one mutex. The constructor splits the rows into those
 * already programmed, which are only counted, and those waiting. Take moves a waiting unit to
 * under way. Exactly one of Programmed, Failed or Interrupted must then end it, because each one
 * decrements underWay_. The queue stores pointers into `rows`, so that vector must outlive the
 * queue and must not be reallocated.
 */
#include "UnitQueue.h"

namespace telikon::station {

// Runs unlocked: no other thread can reach the queue before it is built.
UnitQueue::UnitQueue(const std::vector<UnitRow>& rows,
                     const std::set<std::string>& alreadyProgrammed, int maxFailures)
    : total_(rows.size()), maxFailures_(maxFailures) {
    for (const UnitRow& row : rows) {
        if (alreadyProgrammed.contains(row.unit)) {
            ++programmed_;
        } else {
            waiting_.push_back(&row);
        }
    }
}

const UnitRow* UnitQueue::Take() {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
        return nullptr;
    }
    const UnitRow* next = waiting_.front();
    waiting_.pop_front();
    ++underWay_;
    return next;
}

void UnitQueue::Programmed(const UnitRow&) {
    std::lock_guard lock(mutex_);
    --underWay_;
    ++programmed_;
    changed_.notify_all();
}

void UnitQueue::Failed(const UnitRow& row) {
    std::lock_guard lock(mutex_);
    --underWay_;
    // Failures are counted by unit name. With maxFailures_ 3, the third failure ends the unit for
    // good and the first two send it back to the end of the queue. A limit of 1 or less makes the
    // first failure final.
    if (++failures_[row.unit] >= maxFailures_) {
        ++failedForGood_;
    } else {
        waiting_.push_back(&row);
    }
    changed_.notify_all();
}

void UnitQueue::Interrupted(const UnitRow& row) {
    std::lock_guard lock(mutex_);
    --underWay_;
    waiting_.push_back(&row);
    changed_.notify_all();
}

bool UnitQueue::AllDone() const {
    std::lock_guard lock(mutex_);
    return AllDoneHeld();
}

bool UnitQueue::AllDoneHeld() const {
    return waiting_.empty() && underWay_ == 0;
}

// The predicate is true only when all work is done. A notify that leaves units waiting or under
// way does not end the wait, so it returns early only once everything is done, and otherwise at
// `limit`.
void UnitQueue::WaitForChange(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // Work that ended before the wait began has already told its change.
    changed_.wait_for(lock, limit, [this] { return AllDoneHeld(); });
}

UnitQueue::Counts UnitQueue::Tally() const {
    std::lock_guard lock(mutex_);
    // Listed in the order of Counts' fields: programmed, failed, underWay, waiting, total.
    return {programmed_, failedForGood_, underWay_, waiting_.size(), total_};
}

}  // namespace telikon::station
