#pragma once

#include <filesystem>
#include <memory>

#include "Journal.h"

namespace telikon::station {

// The journal as an SQLite file with one table `attempts`, one row per attempt, each committed
// as it ends (write-ahead log).

// Opens or creates the journal for a station, which holds it alone until it ends: a second
// station on the same file is refused (InUse).
JournalStatus OpenSqliteJournalForStation(const std::filesystem::path& path,
                                          std::unique_ptr<Journal>& journal);
// Opens an existing journal to read it, also while a station writes to it.
JournalStatus OpenSqliteJournalForReading(const std::filesystem::path& path,
                                          std::unique_ptr<Journal>& journal);

}  // namespace telikon::station
