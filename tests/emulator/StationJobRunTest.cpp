// telikon station run from a saved job, and a retry of the units that failed for good, against
// emulators (StationBench.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "StationBench.h"
#include "ToolRun.h"

namespace telikon::emulator {
namespace {

using test::ToolRun;

class StationJobRun : public StationBench {};

// The job saved from the options runs as they would have; an option beside it is the one used
// for that run.
TEST_F(StationJobRun, RunsASavedJobWithAnOptionBesideIt) {
    WriteUnits("unit;phone1\nA-01;600100201\nA-02;600100202\n");
    std::vector<std::string> save = StationArgs({AddBench()});
    save.insert(save.end(), {"--save-job", "job.tkj"});
    ToolRun run = Tool(save);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "journal.sqlite"));

    run = Tool({"station", "--job", "job.tkj", "--journal", "other.sqlite"}, "timeout 150");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("programmed 2 of 2, failed 0"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "journal.sqlite"));
    journal_ = "other.sqlite";
    EXPECT_EQ(Outcomes(Journal(), "programmed"),
              (std::map<std::string, int>{{"A-01", 1}, {"A-02", 1}}));
}

// A-01's PIN is never kept by these benches (an all-zero template, a byte of it not stored):
// it fails on each of three, for good, while A-02 is programmed. The retry programs A-01
// alone on a good bench, its failed attempts kept.
TEST_F(StationJobRun, RetriesOnlyTheUnitsThatFailedForGood) {
    ConfigImage zero{};
    ASSERT_TRUE(WriteConfigFile(dir_ / "site.tkn", zero).ok());
    WriteUnits("unit;pin\nA-01;1234\nA-02;\n");
    std::vector<std::string> faulty;
    for (int i = 0; i < 3; ++i) {
        faulty.push_back(AddBench({"--fault", "ignore-write:6"}));
    }
    ToolRun run = RunStation(faulty);
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_EQ(Outcomes(Journal(), "programmed"), (std::map<std::string, int>{{"A-02", 1}}));

    std::vector<std::string> retry = StationArgs({AddBench()});
    retry.push_back("--retry-failed");
    run = Tool(retry, "timeout 150");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("programmed 1 of 1, failed 0"), std::string::npos) << run.out;
    const nlohmann::json journal = Journal();
    EXPECT_EQ(Outcomes(journal, "programmed"),
              (std::map<std::string, int>{{"A-01", 1}, {"A-02", 1}}));
    EXPECT_EQ(Outcomes(journal, "verification"), (std::map<std::string, int>{{"A-01", 3}}));
}

}  // namespace
}  // namespace telikon::emulator
