#pragma once

#include <filesystem>
#include <memory>

#include "Journal.h"

namespace telikon::station {

// A station's hold on its journal: a lock on a file of its own beside the journal, which the
// system releases when the station ends in any way, a crash included. SQLite's own locks guard
// single writes, not a whole run. One file per operating system.
class JournalHold {
  public:
    virtual ~JournalHold() = default;

    // Takes the hold on `journal`; InUse when another station has it.
    static JournalStatus Take(const std::filesystem::path& journal,
                              std::unique_ptr<JournalHold>& hold);

  private:
    enum class Lock { Taken, CannotCreate, HeldByAnother };
    // The system's exclusive lock on the file at `path`, created when missing, never through a
    // link; `hold` keeps it when taken.
    static Lock LockFile(const std::filesystem::path& path, std::unique_ptr<JournalHold>& hold);
};

}  // namespace telikon::station
