#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SqliteJournal.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::cli {
namespace {

using test::RunTool;
using test::TempDir;
using test::ToolRun;

ToolRun Report(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), "report");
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
    EXPECT_EQ(figures["ports"][0]["port"], "/dev/ttyUSB1") << "the worse port first";
    EXPECT_EQ(figures["ports"][0]["adapter_serial"], nullptr);
    EXPECT_EQ(figures["ports"][1]["adapter_serial"], "A1B2C3");
    EXPECT_EQ(figures["ports"][1]["first_pass_yield"], 1.0);
    EXPECT_EQ(figures["units_in_table"], nullptr);
}

TEST(ReportCommandTest, AnEmptyJournalIsZerosAndAMissingOneBadInput) {
    TempDir dir;
    {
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

    run = Report(dir, {"missing.sqlite", "--json"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "telikon: missing.sqlite: no such journal\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.sqlite")) << "read-only: nothing made";
}

}  // namespace
}  // namespace telikon::cli
