// One port of the station against a fake module, in simulated time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StationOnFakes.h"

namespace telikon::station {
namespace {

using testing::FakeModule;

// The display follows the send's steps, a retried block included, and the module that answered
// the station's probe is not asked again before the send: only the read-back asks once more.
TEST(StationOnFakes, ShowsTheStepsAndSendsOnTheProbesAnswer) {
    OnePortStation station("unit,phone1\nU-1,600100200\n");
    ASSERT_EQ(station.units.size(), 1u);
    FakeModule& module = station.module;
    module.memory.fill(0xA5);  // what the module held is not what is sent
    module.storeWrite = [](const FakeModule::Frame& frame) {
        return !(frame.address == 128 && frame.index == 1);  // the first write of block 2
    };

    const StationSummary summary = station.Run();

    EXPECT_EQ(summary.counts.programmed, 1u);
    const std::vector<std::string> states{
        "waiting for a module",
        "U-1: connecting",
        "U-1: block 1",
        "U-1: block 2",
        "U-1: block 2, attempt 2",
        "U-1: block 3",
        "U-1: restarting",
        "U-1: verifying",
        "U-1: done",
        "finished",
    };
    std::vector<std::string> shown;
    for (const PortState& state : station.display.states) {
        shown.push_back(PortStateText(state));
    }
    EXPECT_EQ(shown, states);
    EXPECT_EQ(module.Count(FakeModule::Command::Version), 2);
    const std::vector<Attempt>& attempts = station.journal.attempts;
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].outcome, UnitOutcome::Programmed);
    EXPECT_EQ(attempts[0].version, "TELIKv2.1");
}

}  // namespace
}  // namespace telikon::station
