#include <gtest/gtest.h>

#include "JournalLocation.h"

namespace telikon::station {
namespace {

TEST(JournalLocation, TellsUrisFromFilesAndHidesTheirPasswords) {
    struct Case {
        const char* location;
        bool uri;
        const char* shown;
    };
    // In "st:p@ss@h" the whole "p@ss" up to the host's '@' is masked. An '@' inside the query, as
    // in user=a@b, is not taken for a user part.
    const Case cases[] = {
        {"journal.sqlite", false, "journal.sqlite"},
        {"postgresql.sqlite", false, "postgresql.sqlite"},
        {"./postgresql://x", false, "./postgresql://x"},
        {"Postgresql://h/db", false, "Postgresql://h/db"},  // libpq takes the schemes as spelled
        {"postgresql://h/db", true, "postgresql://h/db"},
        {"postgres://st:tajne@h:5432/db", true, "postgres://st:***@h:5432/db"},
        {"postgresql://st@h/db", true, "postgresql://st@h/db"},
        {"postgresql://st:p@ss@h/db?x=1", true, "postgresql://st:***@h/db?x=1"},
        {"postgresql:///db?host=/tmp/s&password=tajne&sslmode=disable", true,
         "postgresql:///db?host=/tmp/s&password=***&sslmode=disable"},
        {"postgresql://h/db?password=tajne", true, "postgresql://h/db?password=***"},
        {"postgresql://h/db?user=a@b", true, "postgresql://h/db?user=a@b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(IsJournalUri(c.location), c.uri);
        EXPECT_EQ(ShownJournalLocation(c.location), c.shown);
    }
}

}  // namespace
}  // namespace telikon::station
