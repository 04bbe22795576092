#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Journal.h"

namespace telikon::station {

// A journal is named by a file path (SQLite, on this machine) or by a PostgreSQL connection URI
// (a database several stations can share). Both the station and the journal listing take either.
bool IsJournalUri(std::string_view location);

// The location as it may be shown on a terminal or in a log: a URI's password replaced by "***".
std::string ShownJournalLocation(std::string_view location);

// Opens or creates the journal at `location` for a station named `station` (recorded with each
// attempt where the journal is shared).
JournalStatus OpenJournalForStation(const std::string& location, const std::string& station,
                                    std::unique_ptr<Journal>& journal);
// Opens an existing journal to read it, also while stations write to it; it is never changed.
JournalStatus OpenJournalForReading(const std::string& location, std::unique_ptr<Journal>& journal);

}  // namespace telikon::station
