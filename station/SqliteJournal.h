#pragma once

#include <filesystem>
#include <memory>

#include "Journal.h"

namespace telikon::station {

// The journal as an SQLite file with one table `attempts`, one row per attempt with the image as
// sent, each committed as it ends (write-ahead log); an index finds the programmed units.

// Opens or creates the journal for a station, which holds it alone until it ends: a second
// station on the same file is refused (InUse). A journal of an earlier version is upgraded in
// place, its attempts kept.
JournalStatus OpenSqliteJournalForStation(const std::filesystem::path& path,
                                          std::unique_ptr<Journal>& journal);
// Opens an existing journal to read it, also while a station writes to it. The file is never
// changed, a journal of an earlier version included.
JournalStatus OpenSqliteJournalForReading(const std::filesystem::path& path,
                                          std::unique_ptr<Journal>& journal);

}  // namespace telikon::station
