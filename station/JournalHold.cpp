/*
 * Takes a station's hold by locking a file named after the journal with ".station-lock" appended,
 * and turns each lock result into a JournalStatus with a message for the operator.
 */
#include "JournalHold.h"

#include "Texts.h"
#include "Utf8Path.h"

namespace telikon::station {

JournalStatus JournalHold::Take(const std::filesystem::path& journal,
                                std::unique_ptr<JournalHold>& hold) {
    std::filesystem::path lockPath = journal;
    lockPath += ".station-lock";
    // Every Lock value has its case, and only Taken falls through to the empty status at the end.
    switch (LockFile(lockPath, hold)) {
        case Lock::Taken:
            break;
        case Lock::CannotCreate:
            return {JournalError::CannotOpen,
                    Format(Tr("%s: cannot be created"), Utf8FromPath(lockPath))};
        case Lock::HeldByAnother:
            return {JournalError::InUse, Tr("another station is using this journal now")};
    }
    return {};
}

}  // namespace telikon::station
