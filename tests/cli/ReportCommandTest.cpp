/*
 * Runs the built telikon executable's report command on journals and checks what it prints or
 * saves. The tests cover JSON figures from a fixture journal and zeros from an empty one. They
 * check exit code 2 for input it refuses and 1 for a page it could not save, and the checks on the
 * --from and --to times. They also read a shared journal on a PostgreSQL server through the reader
 * role, which may only read. Tests on SQLite first copy the fixture into a temporary folder and
 * run the tool there.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "BatchAttempts.h"
#include "JournalLocation.h"
#include "SqliteJournal.h"
#include "TakePostgresServer.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::cli {
namespace {

using test::RunTool;
using test::TempDir;
using test::ToolRun;

ToolRun Report(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), "report");
    // Relative names such as j.sqlite and report.html resolve in `dir`, as the checks on dir /
    // "report.html" rely on.
    return RunTool(TELIKON_EXECUTABLE, dir, args, "", "");
}

// The figures of a journal a station wrote, as a script reads them: the counts, the port with a
// lasting name and adapter serial, nulls where the journal has no value.
TEST(ReportCommandTest, PrintsTheFiguresOfAJournalAsJson) {
    TempDir dir;
    std::filesystem::copy_file(TELIKON_STATION_FIXTURES "/journal-without-images.sqlite",
                               dir / "j.sqlite");
    const ToolRun run = Report(dir, {"j.sqlite", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json figures = nlohmann::json::parse(run.out);
    // The fixture's 4 attempts fall on 3 units, all within the hour from 08:00, so per_hour below
    // has a single row.
    EXPECT_EQ(figures["attempts"], 4);
    EXPECT_EQ(figures["units"], 3);
    EXPECT_EQ(figures["programmed"], 2);
    EXPECT_EQ(figures["interrupted"], 1);
    EXPECT_EQ(figures["failed_for_good"], 0);
    EXPECT_EQ(figures["first_attempt"], "2026-11-02T08:00:01Z");
    EXPECT_EQ(figures["failures_by_kind"],
              nlohmann::json::parse(R"([{"kind": "verification", "failures": 1}])"));
    EXPECT_EQ(figures["per_hour"], nlohmann::json::parse(R"([{"hour": "2026-11-02T08:00:00Z",
                                                               "programmed": 2, "failed": 1}])"));
    ASSERT_EQ(figures["ports"].size(), 2U);
    // Ports come worst first. A port whose adapter serial the journal lacks gives JSON null, not
    // an empty string.
    EXPECT_EQ(figures["ports"][0]["port"], "/dev/ttyUSB1") << "the worse port first";
    EXPECT_EQ(figures["ports"][0]["adapter_serial"], nullptr);
    EXPECT_EQ(figures["ports"][1]["adapter_serial"], "A1B2C3");
    EXPECT_EQ(figures["ports"][1]["first_pass_yield"], 1.0);
    EXPECT_EQ(figures["units_in_table"], nullptr);
}

TEST(ReportCommandTest, AnEmptyJournalIsZerosAndAMissingOneBadInput) {
    TempDir dir;
    {
        // The journal is destroyed at the end of this scope, before the tool opens the file,
        // leaving a station's journal that holds no attempts.
        std::unique_ptr<station::Journal> journal;
        ASSERT_TRUE(station::OpenSqliteJournalForStation(dir / "j.sqlite", journal).ok());
    }
    ToolRun run = Report(dir, {"j.sqlite", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const nlohmann::json figures = nlohmann::json::parse(run.out);
    EXPECT_EQ(figures["attempts"], 0);
    EXPECT_EQ(figures["programmed"], 0);
    EXPECT_EQ(figures["first_attempt"], nullptr);
    EXPECT_EQ(figures["ports"], nlohmann::json::array());

    // A missing journal is exit 2 with a one-line message. The file must not be created, since
    // reporting only reads.
    run = Report(dir, {"missing.sqlite", "--json"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "telikon: missing.sqlite: no such journal\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.sqlite")) << "read-only: nothing made";
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The page by default, on standard output or, with -o, in the file alone; JSON likewise.
TEST(ReportCommandTest, WritesThePageOrTheFiguresToStandardOutputOrAFile) {
    TempDir dir;
    std::filesystem::copy_file(TELIKON_STATION_FIXTURES "/journal-without-images.sqlite",
                               dir / "j.sqlite");
    ToolRun run = Report(dir, {"j.sqlite"});
    ASSERT_EQ(run.code, 0) << run.err;
    // rfind with position 0 matches only at the start, so the page must begin with the doctype.
    EXPECT_EQ(run.out.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_NE(run.out.find("<svg "), std::string::npos);

    run = Report(dir, {"j.sqlite", "-o", "report.html"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string page = FileText(dir / "report.html");
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_NE(page.find("</html>"), std::string::npos);

    run = Report(dir, {"j.sqlite", "--json", "--output", "figures.json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(nlohmann::json::parse(FileText(dir / "figures.json"))["attempts"], 4);

    // The save fails after the figures were read, giving exit 1 rather than the 2 used for bad
    // input.
    run = Report(dir, {"j.sqlite", "-o", "no-such-folder/report.html"});
    EXPECT_EQ(run.code, 1) << "the figures were read, the page could not be written";
    EXPECT_EQ(run.err.rfind("telikon: no-such-folder/report.html: cannot save: ", 0), 0U)
        << run.err;
}

// A bound the journal's times cannot be compared with is refused rather than counting nothing
// or everything; one given to the minute counts from that minute.
TEST(ReportCommandTest, ChecksTheTimesOfTheFilter) {
    TempDir dir;
    std::filesystem::copy_file(TELIKON_STATION_FIXTURES "/journal-without-images.sqlite",
                               dir / "j.sqlite");
    // Each is refused: a word, a space instead of T, month 13, February 30, hour 24, a time
    // without Z, and a day-first date. The error names both accepted shapes on one line.
    for (const char* bad : {"yesterday", "2026-11-02 08:00", "2026-13-01", "2026-02-30",
                            "2026-11-02T24:00:00Z", "2026-11-02T08:00:00", "02.11.2026"}) {
        const ToolRun run = Report(dir, {"j.sqlite", "--json", "--from", bad});
        EXPECT_EQ(run.code, 2) << bad;
        EXPECT_NE(run.err.find("not a date (2026-12-01) or a UTC time (2026-12-01T08:00:00Z): " +
                               std::string(bad)),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // The first attempt is at 08:00:01Z. A date alone covers the whole day. --from 08:00:02Z drops
    // that attempt, leaving 3. A bound to the minute, 08:01, counts from 08:01:00, so --from keeps
    // 1 and --to keeps 3. --to 08:00 precedes every attempt, giving 0.
    const struct {
        std::vector<std::string> bounds;
        int attempts;
    } cases[] = {
        {{"--from", "2026-11-02"}, 4},       {{"--from", "2026-11-02T08:00:02Z"}, 3},
        {{"--from", "2026-11-02T08:01"}, 1}, {{"--to", "2026-11-02T08:00"}, 0},
        {{"--to", "2026-11-02T08:01"}, 3},   {{"--from", "2026-11-01", "--to", "2026-11-03"}, 4},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"j.sqlite", "--json"};
        args.insert(args.end(), c.bounds.begin(), c.bounds.end());
        const ToolRun run = Report(dir, args);
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(nlohmann::json::parse(run.out)["attempts"], c.attempts) << c.bounds.back();
    }
}

// A shared journal is read through a role that may only read it, its password never shown.
TEST(ReportCommandTest, ReadsASharedJournal) {
    test::PostgresServer* server = nullptr;
    TELIKON_TAKE_POSTGRES_SERVER(server);
    const std::string database = server->NewDatabase();
    {
        std::unique_ptr<station::Journal> journal;
        ASSERT_TRUE(station::OpenJournalForStation(server->Uri(database), "floor-1", journal).ok());
        for (const station::Attempt& attempt : station::test::Batch()) {
            ASSERT_TRUE(journal->Record(attempt).ok());
        }
    }
    std::string error;
    // reader starts with no rights, and SELECT on the tables present now lets it read them and
    // nothing more.
    ASSERT_TRUE(
        server->Execute(database, "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader", error))
        << error;
    const std::string reader =
        server->Uri(database, "reader", test::PostgresServer::kReaderPassword);
    TempDir dir;
    // floor-1 is the station name the journal was opened with, so every attempt of the batch is
    // counted.
    ToolRun run = Report(dir, {reader, "--json", "--station", "floor-1"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["attempts"], station::test::Batch().size());

    run = Report(dir, {reader, "-o", "report.html"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string page = FileText(dir / "report.html");
    // The page names the journal as ShownJournalLocation shows the reader's URI, and the password
    // appears nowhere in it.
    EXPECT_NE(page.find(">" + station::ShownJournalLocation(reader) + "<"), std::string::npos);
    EXPECT_EQ(page.find(test::PostgresServer::kReaderPassword), std::string::npos);
}

}  // namespace
}  // namespace telikon::cli
