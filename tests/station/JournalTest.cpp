/*
 * Tests the Journal interface on both kinds of journal. JournalContract runs the same checks on a
 * SQLite file and a PostgreSQL database: attempts go in through a station journal and are read
 * back through it and through a separate reader. The SqliteJournal tests cover ProgrammedAmong on
 * an unsorted fake journal, the first table version built from the column list, and a journal from
 * before images were kept. That old journal is read without being changed and is upgraded in place
 * by the first station to open it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AttemptSchema.h"
#include "JournalLocation.h"
#include "SqliteJournal.h"
#include "TakePostgresServer.h"
#include "TempDir.h"
#include "Utf8Path.h"

namespace telikon::station {
namespace {

using test::ReadBytes;
using test::TempDir;

// Every field except unit, outcome and image is fixed, so attempts differ only in what a test
// sets.
Attempt MakeAttempt(const std::string& unit, UnitOutcome outcome,
                    std::optional<ConfigImage> image) {
    Attempt attempt;
    attempt.unit = unit;
    attempt.port = "/dev/ttyUSB0";
    attempt.device = "/dev/ttyUSB0";
    attempt.version = "TELIKv1.00";
    attempt.checksum = "0000";
    attempt.startedAt = "2026-12-01T10:00:00Z";
    attempt.finishedAt = "2026-12-01T10:00:20Z";
    attempt.outcome = outcome;
    attempt.image = image;
    return attempt;
}

// Byte i is i*13+seed, truncated to 8 bits; seed 1 gives 1, 14, 27, and so on. Each seed gives a
// different image, so a test can tell which attempt's image came back.
ConfigImage Filled(std::uint8_t seed) {
    ConfigImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 13 + seed);
    }
    return image;
}

// A unit visited twice fails the test, so the set returned also proves that each unit was given
// once.
std::set<std::string> Programmed(Journal& journal) {
    std::set<std::string> units;
    EXPECT_TRUE(journal
                    .ProgrammedUnits([&units](const std::string& unit) {
                        EXPECT_TRUE(units.insert(unit).second) << unit << " given twice";
                    })
                    .ok());
    return units;
}

// Rows read "unit outcome message"; an empty message leaves a trailing space, as in "A-02
// programmed ". Returning true goes on through every attempt.
std::vector<std::string> Listed(Journal& journal) {
    std::vector<std::string> rows;
    EXPECT_TRUE(journal
                    .ForEachAttempt([&rows](const Attempt& a) {
                        EXPECT_FALSE(a.image.has_value()) << "a listing reads no image";
                        rows.push_back(a.unit + " " + std::string(UnitOutcomeName(a.outcome)) +
                                       " " + a.message);
                        return true;
                    })
                    .ok());
    return rows;
}

// Each kind of journal, where a test keeps one: a file in the test's folder, or a new database of
// the test program's PostgreSQL server (skipped where the server is not installed).
class JournalContract : public ::testing::TestWithParam<std::string> {
  protected:
    // The SQLite location is a UTF-8 path in the test's own folder. The PostgreSQL location is a
    // new database, so each test starts with no rows.
    void SetUp() override {
        if (GetParam() == "sqlite") {
            location_ = Utf8FromPath(dir_ / "j.sqlite");
            return;
        }
        TELIKON_TAKE_POSTGRES_SERVER(server_);
        database_ = server_->NewDatabase();
        location_ = server_->Uri(database_);
    }

    TempDir dir_;
    std::string location_;
    // Stays null for SQLite; only the PostgreSQL tests query through it.
    test::PostgresServer* server_ = nullptr;
    std::string database_;
};

// The image a unit was last programmed with: not that of a failed attempt after it, nor of an
// earlier programming; none for a unit never programmed. A reader beside the station sees the
// same, and a listing stopped early leaves the journal fit for use.
TEST_P(JournalContract, KeepsTheImageOfTheLastProgrammedAttempt) {
    // A-01 is programmed twice and then fails. Filled(3), from its second programming, is the
    // image expected back.
    std::unique_ptr<Journal> station;
    ASSERT_TRUE(OpenJournalForStation(location_, "bench-1", station).ok());
    for (const Attempt& attempt : {MakeAttempt("A-01", UnitOutcome::Programmed, Filled(1)),
                                   MakeAttempt("A-02", UnitOutcome::Verification, Filled(2)),
                                   MakeAttempt("A-01", UnitOutcome::Programmed, Filled(3)),
                                   MakeAttempt("A-01", UnitOutcome::ReadBackDiffers, Filled(4)),
                                   MakeAttempt("A-03", UnitOutcome::Programmed, std::nullopt)}) {
        ASSERT_TRUE(station->Record(attempt).ok());
    }

    std::unique_ptr<Journal> reader;
    ASSERT_TRUE(OpenJournalForReading(location_, reader).ok());
    // The station's own journal and a reader opened beside it must answer alike.
    for (Journal* journal : {station.get(), reader.get()}) {
        std::optional<Attempt> last;
        ASSERT_TRUE(journal->LastProgrammed("A-01", last).ok());
        ASSERT_TRUE(last && last->image);
        EXPECT_EQ(*last->image, Filled(3));
        EXPECT_EQ(last->outcome, UnitOutcome::Programmed);
        EXPECT_EQ(last->version, "TELIKv1.00");

        ASSERT_TRUE(journal->LastProgrammed("A-02", last).ok());
        EXPECT_FALSE(last) << "A-02 only failed";
        ASSERT_TRUE(journal->LastProgrammed("A-03", last).ok());
        ASSERT_TRUE(last);
        EXPECT_FALSE(last->image);
        // An unknown unit gives an ok status and no attempt.
        ASSERT_TRUE(journal->LastProgrammed("A-1", last).ok());
        EXPECT_FALSE(last);

        EXPECT_EQ(Programmed(*journal), (std::set<std::string>{"A-01", "A-03"}));
        EXPECT_EQ(Listed(*journal).size(), 5u);

        int visited = 0;
        ASSERT_TRUE(journal
                        ->ForEachAttempt([&](const Attempt& a) {
                            // SQLite keeps no station, so its attempts come back with an empty
                            // one; PostgreSQL gives the name used at opening.
                            EXPECT_EQ(a.station, GetParam() == "sqlite" ? "" : "bench-1");
                            // Returning false on the second call stops the listing there.
                            return ++visited < 2;
                        })
                        .ok());
        EXPECT_EQ(visited, 2);
        ASSERT_TRUE(journal->LastProgrammed("A-01", last).ok());
        EXPECT_TRUE(last && last->image);
    }

    // A resuming station keeps only the units of its own table.
    std::vector<UnitRow> rows(3);
    rows[0].unit = "A-02";
    rows[1].unit = "A-03";
    rows[2].unit = "B-01";
    std::set<std::string> among;
    // A-02 only failed and B-01 was never recorded, so A-03 is the only match.
    ASSERT_TRUE(ProgrammedAmong(*station, rows, among).ok());
    EXPECT_EQ(among, (std::set<std::string>{"A-03"}));
}

// Test names end in "sqlite" or "postgresql", taken from the parameter.
INSTANTIATE_TEST_SUITE_P(Journals, JournalContract, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

// Units given in any order are matched all the same.
TEST(SqliteJournal, ProgrammedAmongTakesUnitsInAnyOrder) {
    // A journal whose ProgrammedUnits gives names out of order, including names missing from the
    // table; every other call does nothing.
    class GivenUnits final : public Journal {
      public:
        JournalStatus Record(const Attempt&) override { return {}; }
        JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>&) override {
            return {};
        }
        JournalStatus ProgrammedUnits(
            const std::function<void(const std::string&)>& visit) override {
            for (const char* unit : {"C-1", "A-1", "Z-9", "B-1", "A-0"}) {
                visit(unit);
            }
            return {};
        }
        JournalStatus LastProgrammed(const std::string&, std::optional<Attempt>&) override {
            return {};
        }
    } journal;
    std::vector<UnitRow> rows;
    for (const char* unit : {"B-1", "A-1", "C-1", "D-1"}) {
        rows.push_back(UnitRow{1, unit, {}});
    }
    std::set<std::string> programmed;
    ASSERT_TRUE(ProgrammedAmong(journal, rows, programmed).ok());
    // D-1 is in the table but never visited; Z-9 and A-0 are visited but not in the table.
    EXPECT_EQ(programmed, (std::set<std::string>{"A-1", "B-1", "C-1"}));
}

// What sqlite3 says of the table: its columns and indexes.
std::string Schema(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Utf8FromPath(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::string schema;
    sqlite3_exec(
        db,
        "SELECT name FROM pragma_table_info('attempts') UNION ALL "
        "SELECT name FROM pragma_index_list('attempts')",
        [](void* out, int, char** values, char**) {
            *static_cast<std::string*>(out) += std::string(values[0]) + " ";
            return 0;
        },
        &schema, nullptr);
    sqlite3_close(db);
    return schema;
}

// A new journal's table has the columns of the list for its kind, no more and no fewer.
TEST_P(JournalContract, MakesTheTableOfTheColumnList) {
    std::unique_ptr<Journal> station;
    ASSERT_TRUE(OpenJournalForStation(location_, "bench-1", station).ok());
    const bool sqlite = GetParam() == "sqlite";
    // The column list does not include id, so it is added here. Both sides are sorted because the
    // order of columns is not compared.
    std::vector<std::string> expected{"id"};
    for (const AttemptColumn* column :
         AttemptColumns(sqlite ? JournalKind::Sqlite : JournalKind::Postgres, ColumnSet::Stored)) {
        expected.emplace_back(column->name);
    }
    std::vector<std::vector<std::string>> rows;
    if (sqlite) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(location_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_exec(
            db, "SELECT name FROM pragma_table_info('attempts')",
            [](void* out, int, char** values, char**) {
                static_cast<decltype(rows)*>(out)->push_back({values[0]});
                return 0;
            },
            &rows, nullptr);
        sqlite3_close(db);
    } else {
        std::string error;
        // On PostgreSQL the table is named telikon_attempts.
        ASSERT_TRUE(server_->Query(database_,
                                   "SELECT column_name FROM information_schema.columns WHERE "
                                   "table_name = 'telikon_attempts'",
                                   rows, error))
            << error;
    }
    std::vector<std::string> found;
    for (const auto& row : rows) {
        found.push_back(row.at(0));
    }
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

// The first version of the table as the list makes it (for the benchmark's journal) is the one
// stations wrote before images were kept.
TEST(SqliteJournal, MakesTheFirstVersionAsStationsWroteIt) {
    TempDir dir;
    int left = 2;
    // Trace with left=2: unit A-02 and true, then A-01 and true, then A-00 and false (0>0). So
    // only A-02 and A-01 are recorded, in that order.
    ASSERT_TRUE(MakeSqliteJournal(dir / "first.sqlite", 1, [&](Attempt& attempt) {
                    attempt = MakeAttempt("A-0" + std::to_string(left), UnitOutcome::Programmed,
                                          Filled(1));
                    return left-- > 0;
                }).ok());
    // Read from a copy: opening the fixture itself would leave its WAL files beside it.
    std::filesystem::copy_file(TELIKON_STATION_FIXTURES "/journal-without-images.sqlite",
                               dir / "written.sqlite");
    // Columns and indexes must match those of the fixture written by stations.
    EXPECT_EQ(Schema(dir / "first.sqlite"), Schema(dir / "written.sqlite"));
    std::unique_ptr<Journal> reader;
    ASSERT_TRUE(OpenSqliteJournalForReading(dir / "first.sqlite", reader).ok());
    EXPECT_EQ(Listed(*reader), (std::vector<std::string>{"A-02 programmed ", "A-01 programmed "}));
}

// A journal written before images were kept: read as it is without a change to the file, then
// upgraded in place by the first station, its attempts kept and new ones recorded with images.
TEST(SqliteJournal, UpgradesAJournalWithoutImagesInPlace) {
    TempDir dir;
    const auto file = dir / "old.sqlite";
    std::filesystem::copy_file(TELIKON_STATION_FIXTURES "/journal-without-images.sqlite", file);
    // The bytes are taken before reading, to prove that a reader leaves the file untouched.
    const std::vector<std::uint8_t> before = ReadBytes(file);
    const std::vector<std::string> rows{"A-01 programmed ", "A-02 verification Błąd weryfikacji 2",
                                        "A-02 programmed ",
                                        "A-03 interrupted stopped by the operator"};
    {
        std::unique_ptr<Journal> reader;
        ASSERT_TRUE(OpenSqliteJournalForReading(file, reader).ok());
        EXPECT_EQ(Listed(*reader), rows);
        EXPECT_EQ(Programmed(*reader), (std::set<std::string>{"A-01", "A-02"}));
        std::optional<Attempt> last;
        ASSERT_TRUE(reader->LastProgrammed("A-02", last).ok());
        ASSERT_TRUE(last);
        EXPECT_EQ(last->finishedAt, "2026-11-02T08:01:00Z");
        EXPECT_FALSE(last->image);
    }
    EXPECT_EQ(ReadBytes(file), before) << "a reader changed the journal";
    EXPECT_EQ(Schema(file).find("image"), std::string::npos);

    // The first opening upgrades the file and records A-03 with an image; the second opening must
    // find A-03 among the programmed units.
    for (int opening = 0; opening < 2; ++opening) {  // the second finds it upgraded
        std::unique_ptr<Journal> station;
        ASSERT_TRUE(OpenSqliteJournalForStation(file, station).ok());
        if (opening == 0) {
            EXPECT_EQ(Programmed(*station), (std::set<std::string>{"A-01", "A-02"}));
            ASSERT_TRUE(
                station->Record(MakeAttempt("A-03", UnitOutcome::Programmed, Filled(9))).ok());
        } else {
            EXPECT_EQ(Programmed(*station), (std::set<std::string>{"A-01", "A-02", "A-03"}));
        }
    }
    // The image column now follows message, and the attempts_by_outcome index is listed after the
    // columns.
    EXPECT_EQ(Schema(file),
              "id unit port device by_id adapter_serial version checksum started_at finished_at "
              "outcome message image attempts_by_outcome ");

    std::unique_ptr<Journal> reader;
    ASSERT_TRUE(OpenSqliteJournalForReading(file, reader).ok());
    std::vector<std::string> now = rows;
    now.push_back("A-03 programmed ");
    EXPECT_EQ(Listed(*reader), now);
    std::optional<Attempt> last;
    ASSERT_TRUE(reader->LastProgrammed("A-03", last).ok());
    ASSERT_TRUE(last && last->image);
    EXPECT_EQ(*last->image, Filled(9));
    // A-01 was programmed before the upgrade, so its attempt still has no image.
    ASSERT_TRUE(reader->LastProgrammed("A-01", last).ok());
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->image);
}

}  // namespace
}  // namespace telikon::station
