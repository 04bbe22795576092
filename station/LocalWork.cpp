#include "LocalWork.h"

namespace telikon::station {

LocalWork::LocalWork(const std::vector<UnitRow>& rows, Journal& journal, int maxFailures,
                     JournalStatus& failure, bool retryFailed)
    : journal_(journal) {
    if (!retryFailed) {
        std::set<std::string> programmed;
        failure = ProgrammedAmong(journal, rows, programmed);
        queue_ = std::make_unique<UnitQueue>(rows, programmed, maxFailures);
        return;
    }
    // Copies of the few rows retried, in the table's order: the units not retried are no part of
    // this run, neither waiting nor counted as programmed.
    std::set<std::string> failed;
    failure = FailedAmong(journal, rows, failed);
    for (const UnitRow& row : rows) {
        if (failed.contains(row.unit)) {
            retried_.push_back(row);
        }
    }
    queue_ = std::make_unique<UnitQueue>(retried_, std::set<std::string>{}, maxFailures);
}

bool LocalWork::Finish(const UnitRow& row, const Attempt& attempt) {
    const JournalStatus recorded = journal_.Record(attempt);
    if (!recorded.ok()) {
        std::lock_guard lock(mutex_);
        if (recorded_.ok()) {
            recorded_ = recorded;
        }
    }
    switch (attempt.outcome) {
        case UnitOutcome::Programmed:
            queue_->Programmed(row);
            break;
        case UnitOutcome::Interrupted:
            queue_->Interrupted(row);
            break;
        default:
            queue_->Failed(row);
            break;
    }
    // A journal file that fails is not retried: the station ends with its reason.
    return true;
}

JournalStatus LocalWork::Close() {
    std::lock_guard lock(mutex_);
    return recorded_;
}

}  // namespace telikon::station
