/*
 * Checks how station and reading journals open on a PostgreSQL database that a test server
 * provides. The checks cover stations that start at the same moment, a role that may write to
 * tables but may not create them, and the upgrade of first-version tables when a shared floor is
 * joined. They also check the one-line refusals that opening returns. Each test gets its own
 * database in SetUp, and helpers run setup SQL and build attempts for recording.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "JournalLocation.h"
#include "PostgresFloor.h"
#include "TakePostgresServer.h"

namespace telikon::station {
namespace {

using test::PostgresServer;

class PostgresJournal : public ::testing::Test {
  protected:
    // Every test gets its own database from NewDatabase, so one test's tables and grants never
    // reach another.
    void SetUp() override {
        TELIKON_TAKE_POSTGRES_SERVER(server_);
        database_ = server_->NewDatabase();
    }

    void Execute(const std::string& sql) {
        std::string error;
        // A fatal assertion in a void helper only returns from Execute, not from the test, and the
        // test then goes on against a database whose setup failed.
        ASSERT_TRUE(server_->Execute(database_, sql, error)) << error;
    }

    // Builds an attempt where only the unit varies: the port, device and both times are fixed, and
    // the outcome is always Programmed.
    Attempt Programmed(const std::string& unit) {
        Attempt attempt;
        attempt.unit = unit;
        attempt.port = attempt.device = "/dev/ttyUSB0";
        attempt.startedAt = attempt.finishedAt = "2026-12-01T10:00:00Z";
        attempt.outcome = UnitOutcome::Programmed;
        return attempt;
    }

    PostgresServer* server_ = nullptr;
    std::string database_;
};

// Stations started at the same moment on an empty database: one makes the tables, none fails.
TEST_F(PostgresJournal, StationsStartedTogetherMakeTheTablesOnce) {
    constexpr int kStations = 6;
    // Each thread writes only its own slot of journals and opened, so no lock is needed, and the
    // results are read only after every join.
    std::vector<std::unique_ptr<Journal>> journals(kStations);
    std::vector<JournalStatus> opened(kStations);
    std::vector<std::thread> starts;
    for (int i = 0; i < kStations; ++i) {
        starts.emplace_back([&, i] {
            opened[i] = OpenJournalForStation(server_->Uri(database_),
                                              "station-" + std::to_string(i), journals[i]);
        });
    }
    for (std::thread& start : starts) {
        start.join();
    }
    for (int i = 0; i < kStations; ++i) {
        ASSERT_TRUE(opened[i].ok()) << opened[i].reason();
        ASSERT_TRUE(journals[i]->Record(Programmed("U-" + std::to_string(i))).ok());
    }
    std::unique_ptr<Journal> reader;
    ASSERT_TRUE(OpenJournalForReading(server_->Uri(database_), reader).ok());
    std::set<std::string> stations;
    ASSERT_TRUE(reader
                    ->ForEachAttempt([&](const Attempt& a) {
                        // The station is named "station-N", and substr(8) drops the
                        // eight-character "station-" prefix; for "station-3" this gives "3", so
                        // the unit must be "U-3".
                        EXPECT_EQ(a.unit, "U-" + a.station.substr(8));
                        // Returns false when a station shows up a second time, and the size check
                        // below then requires exactly one attempt from each of the six stations.
                        return stations.insert(a.station).second;
                    })
                    .ok());
    EXPECT_EQ(stations.size(), static_cast<std::size_t>(kStations));
}

// A role with no right to create tables can still work on tables made beforehand for it.
TEST_F(PostgresJournal, TablesMadeBeforehandNeedNoRightToCreate) {
    const std::string reader = server_->Uri(database_, "reader", PostgresServer::kReaderPassword);
    std::unique_ptr<Journal> journal;
    // The default role creates the tables first, and the journal is reset so that connection
    // closes before the grant.
    ASSERT_TRUE(OpenJournalForStation(server_->Uri(database_), "maker", journal).ok());
    journal.reset();
    // In PostgreSQL this grant covers only tables that already exist, so it must come after the
    // maker has created them.
    Execute("GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO reader");
    const JournalStatus opened = OpenJournalForStation(reader, "floor-2", journal);
    ASSERT_TRUE(opened.ok()) << opened.reason();
    EXPECT_TRUE(journal->Record(Programmed("A-01")).ok());
}

// A database of the first version (one station per attempt, no shared work) is upgraded in place
// by the first station that opens it: its attempts are kept and the units it programmed are not
// taken again.
TEST_F(PostgresJournal, UpgradesTheTablesOfTheFirstVersionInPlace) {
    // Builds first-version tables by hand and gives them to role station, because altering a table
    // in PostgreSQL requires ownership, and the upgrade runs as that role.
    Execute(
        "CREATE TABLE telikon_journal (version integer NOT NULL);"
        "INSERT INTO telikon_journal VALUES (1);"
        "CREATE TABLE telikon_attempts (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
        " station text NOT NULL, unit text NOT NULL, port text NOT NULL, device text NOT NULL,"
        " by_id text, adapter_serial text, version text, checksum text, started_at text NOT NULL,"
        " finished_at text NOT NULL, outcome text NOT NULL, message text, image bytea);"
        "INSERT INTO telikon_attempts (station, unit, port, device, started_at, finished_at,"
        " outcome) VALUES ('old', 'U-1', 'COM1', 'COM1', 't0', 't1', 'programmed');"
        "ALTER TABLE telikon_journal OWNER TO station; ALTER TABLE telikon_attempts OWNER TO "
        "station");
    // U-1 already has a programmed attempt in the old table, so Take must skip it and hand out
    // U-2, and the tally counts that one old success.
    const std::vector<UnitRow> units{{0, "U-1", {}}, {0, "U-2", {}}};
    FloorSetup setup;
    setup.uri = server_->Uri(database_);
    setup.station = "new";
    setup.units = &units;
    setup.keepUpInBackground = false;
    std::unique_ptr<SharedFloor> floor;
    const JournalStatus joined = JoinPostgresFloor(setup, floor);
    ASSERT_TRUE(joined.ok()) << joined.reason();
    const UnitRow* next = floor->Take();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->unit, "U-2");
    EXPECT_EQ(floor->Tally().programmed, 1u);
    // An empty reason means the floor closed without error.
    EXPECT_EQ(floor->Close().reason(), "");

    std::unique_ptr<Journal> reader;
    ASSERT_TRUE(OpenJournalForReading(server_->Uri(database_), reader).ok());
    std::vector<std::string> stations;
    ASSERT_TRUE(reader
                    ->ForEachAttempt([&](const Attempt& a) {
                        stations.push_back(a.station);
                        return true;
                    })
                    .ok());
    // Take records nothing by itself, so the only attempt read back is the one inserted for 'old',
    // which the upgrade kept.
    EXPECT_EQ(stations, std::vector<std::string>{"old"});
}

// What ends a start at once, in one line that never shows the password; a refusal the operator
// mends by giving a password (the window asks for one) apart from the rest.
TEST_F(PostgresJournal, RefusesAtStartInOneLine) {
    // Used to build URIs that reach the server through its socket folder; appending "/gone" points
    // at a folder where no server listens.
    const std::string socket = server_->SocketFolder().string();
    struct Case {
        const char* name;
        std::string uri;
        const char* setup;  // SQL run first on the database, or nothing
        bool reading;
        const char* expected;
        // Cases that do not name a code expect CannotOpen; only refused or missing passwords
        // expect PasswordRefused.
        JournalError code = JournalError::CannotOpen;
    };
    const std::vector<Case> cases{
        {"unknown parameter", server_->Uri(database_) + "&colour=red", nullptr, false,
         "not a valid PostgreSQL URI: invalid URI query parameter: \"colour\""},
        {"malformed host", "postgresql://station:station-secret@[::1/" + database_, nullptr, false,
         "not a valid PostgreSQL URI"},
        {"wrong password", server_->Uri(database_, "station", "guess"), nullptr, false,
         "password authentication failed for user \"station\"", JournalError::PasswordRefused},
        {"no password", "postgresql://station@/" + database_ + "?host=" + socket, nullptr, false,
         "no password supplied", JournalError::PasswordRefused},
        {"undecodable password", "postgresql://station:secret%zz@/" + database_, nullptr, false,
         "not a valid PostgreSQL URI: invalid percent-encoded token"},
        {"no such role", server_->Uri(database_, "nobody-here", "x"), nullptr, false,
         "password authentication failed", JournalError::PasswordRefused},
        {"no server there",
         "postgresql://station:station-secret@/" + database_ + "?host=" + socket + "/gone", nullptr,
         false, "cannot connect: connection to server on socket"},
        {"no right to create tables",
         server_->Uri(database_, "reader", PostgresServer::kReaderPassword), nullptr, false,
         "no right to create the journal's tables in this database (permission denied for "
         "schema public"},
        {"reading a database without a journal", server_->Uri(database_), nullptr, true,
         "no station journal in this database"},
        {"tables of a later version", server_->Uri(database_),
         "CREATE TABLE telikon_journal (version integer NOT NULL);"
         "INSERT INTO telikon_journal VALUES (99);"
         "GRANT SELECT ON telikon_journal TO station",
         false, "the journal was written by a later version of telikon (tables of version 99"},
    };
    // All cases share one database. Every open before the last one fails, so no tables exist when
    // reading is tried, and the version-99 setup comes last so it cannot affect the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup != nullptr) {
            Execute(c.setup);
        }
        std::unique_ptr<Journal> journal;
        const JournalStatus opened = c.reading ? OpenJournalForReading(c.uri, journal)
                                               : OpenJournalForStation(c.uri, "s", journal);
        EXPECT_EQ(opened.code(), c.code);
        // Each reason only has to contain the expected text, so server wording that follows it may
        // vary.
        EXPECT_NE(opened.reason().find(c.expected), std::string::npos) << opened.reason();
        EXPECT_EQ(opened.reason().find('\n'), std::string::npos) << opened.reason();
        // Several URIs carry a password containing "secret", so the reason must never echo the URI
        // back.
        EXPECT_EQ(opened.reason().find("secret"), std::string::npos) << opened.reason();
        // A failed open must leave the out-parameter empty.
        EXPECT_FALSE(journal);
    }
}

}  // namespace
}  // namespace telikon::station
