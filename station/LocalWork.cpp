#include "LocalWork.h"

namespace telikon::station {

LocalWork::LocalWork(const std::vector<UnitRow>& rows, Journal& journal, int maxFailures,
                     JournalStatus& failure)
    : journal_(journal) {
    std::set<std::string> programmed;
    failure = ProgrammedAmong(journal, rows, programmed);
    queue_ = std::make_unique<UnitQueue>(rows, programmed, maxFailures);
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
