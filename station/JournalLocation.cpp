/*
 * Picks a PostgreSQL or an SQLite journal by the location's scheme, and masks passwords in a URI
 * before it is shown.
 */
#include "JournalLocation.h"

#include "PostgresJournal.h"
#include "SqliteJournal.h"
#include "Utf8Path.h"

namespace telikon::station {

bool IsJournalUri(std::string_view location) {
    // The two schemes libpq takes, spelled as it takes them.
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string ShownJournalLocation(std::string_view location) {
    if (!IsJournalUri(location)) {
        return std::string(location);
    }
    std::string shown(location);
    // user:password@ before the host, the first '/' or '?' after the scheme ending it.
    const std::size_t authority = shown.find("://") + 3;
    const std::size_t end = std::min(shown.find_first_of("/?", authority), shown.size());
    const std::size_t at = shown.rfind('@', end);
    if (at != std::string::npos && at >= authority) {
        const std::size_t colon = shown.find(':', authority);
        if (colon < at) {
            shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // ?password=… or &password=… among the parameters.
    for (std::size_t key = shown.find('?'); key != std::string::npos;
         key = shown.find('&', key + 1)) {
        constexpr std::string_view kPassword = "password=";
        if (shown.compare(key + 1, kPassword.size(), kPassword) == 0) {
            const std::size_t value = key + 1 + kPassword.size();
            const std::size_t valueEnd = std::min(shown.find('&', value), shown.size());
            shown.replace(value, valueEnd - value, "***");
        }
    }
    return shown;
}

JournalStatus OpenJournalForStation(const std::string& location, const std::string& station,
                                    std::unique_ptr<Journal>& journal) {
    if (IsJournalUri(location)) {
        return OpenPostgresJournalForStation(location, station, journal);
    }
    // Any location that is not a URI is taken as a file path in UTF-8.
    return OpenSqliteJournalForStation(PathFromUtf8(location), journal);
}

JournalStatus OpenJournalForReading(const std::string& location,
                                    std::unique_ptr<Journal>& journal) {
    if (IsJournalUri(location)) {
        return OpenPostgresJournalForReading(location, journal);
    }
    return OpenSqliteJournalForReading(PathFromUtf8(location), journal);
}

}  // namespace telikon::station
