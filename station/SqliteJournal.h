#pragma once

#include <filesystem>
#include <functional>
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

// Makes a new journal at `path` as version `version` of its table had it (an earlier one, to try
// an upgrade on), filled with the attempts `next` gives until it returns false: in one
// transaction and without waiting for the disk, a journal at scale in seconds for the benchmark,
// never a station's.
JournalStatus MakeSqliteJournal(const std::filesystem::path& path, int version,
                                const std::function<bool(Attempt&)>& next);

}  // namespace telikon::station
