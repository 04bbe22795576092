#include "JournalHold.h"

#include "Utf8Path.h"

namespace telikon::station {

JournalStatus JournalHold::Take(const std::filesystem::path& journal,
                                std::unique_ptr<JournalHold>& hold) {
    std::filesystem::path lockPath = journal;
    lockPath += ".station-lock";
    switch (LockFile(lockPath, hold)) {
        case Lock::Taken:
            break;
        case Lock::CannotCreate:
            return {JournalError::CannotOpen, Utf8FromPath(lockPath) + ": cannot be created"};
        case Lock::HeldByAnother:
            return {JournalError::InUse, "another station is using this journal now"};
    }
    return {};
}

}  // namespace telikon::station
