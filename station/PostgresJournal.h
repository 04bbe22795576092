#pragma once

#include <memory>
#include <string>

#include "Journal.h"

namespace telikon::station {

// The journal as tables of a PostgreSQL database that several stations may share: one row per
// attempt with the station that made it and the image as sent, each committed as it ends. The
// tables are made by the first station that finds them missing, and a database of an earlier
// version is upgraded in place. Not in every build: where there is no PostgreSQL client library,
// both open calls say so.

// Connects for a station named `station`; any problem with the URI, the server, the password or
// the right to make the tables is CannotOpen with one line saying which.
JournalStatus OpenPostgresJournalForStation(const std::string& uri, const std::string& station,
                                            std::unique_ptr<Journal>& journal);
// Connects to read the journal; nothing is made or changed.
JournalStatus OpenPostgresJournalForReading(const std::string& uri,
                                            std::unique_ptr<Journal>& journal);

}  // namespace telikon::station
