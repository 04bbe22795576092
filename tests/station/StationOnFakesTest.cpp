// One port of the station against a fake module, in simulated time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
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

// Work that other ports, or other stations, end at a moment of the fake clock: before it, this
// port is given `unit` (if any) once; from it on, all is done. A wait for a change wakes at that
// moment, as the last Finish elsewhere would wake it.
class WorkDoneElsewhere final : public StationWork {
  public:
    WorkDoneElsewhere(testing::FakeClock& clock, std::int64_t doneAtUs, const UnitRow* unit)
        : clock_(clock), doneAtUs_(doneAtUs), unit_(unit) {}

    const UnitRow* Take() override { return std::exchange(unit_, nullptr); }
    bool Finish(const UnitRow&, const Attempt& attempt) override {
        finished.push_back(attempt);
        return true;
    }
    bool AllDone() override { return unit_ == nullptr && clock_.NowUs() >= doneAtUs_; }
    void WaitForChange(std::chrono::milliseconds limit) override {
        const std::int64_t untilUs = clock_.NowUs() + limit.count() * 1000;
        clock_.Advance(std::min(untilUs, std::max(doneAtUs_, clock_.NowUs())) - clock_.NowUs());
    }
    UnitQueue::Counts Tally() override { return {}; }
    std::optional<WorkHoldup> Holdup() override { return std::nullopt; }
    JournalStatus Close() override { return {}; }

    std::vector<Attempt> finished;

  private:
    testing::FakeClock& clock_;
    std::int64_t doneAtUs_;
    const UnitRow* unit_;
};

// A port that probes for a module when the last unit elsewhere ends stops at once, not when the
// probe's wait for a reply runs out; one that sends a unit then is not cut: it programs the unit
// and ends.
TEST(StationOnFakes, APortEndsWithinAMomentOfTheWorksEndButFinishesItsUnit) {
    struct Case {
        const char* what;
        bool moduleOn;
        bool withUnit;
        std::int64_t doneAtUs;
    };
    const Case cases[] = {
        // Without a module every probe waits out the reply's 200 ms: the end falls inside one.
        {"probing an empty bench", false, false, 100'000},
        {"probing an empty bench, later", false, false, 1'234'000},
        // The unit's send takes several seconds: the end comes in the middle of it.
        {"sending a unit", true, true, 1'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnePortStation station("unit,phone1\nU-1,600100200\n");
        station.module.silent = !c.moduleOn;
        WorkDoneElsewhere work(station.clock, c.doneAtUs,
                               c.withUnit ? &station.units.at(0) : nullptr);
        station.setup.work = &work;

        station.Run();

        ASSERT_FALSE(station.display.states.empty());
        const PortState& last = station.display.states.back();
        EXPECT_EQ(last.phase, PortPhase::Finished);
        if (c.withUnit) {
            ASSERT_EQ(work.finished.size(), 1u);
            EXPECT_EQ(work.finished[0].outcome, UnitOutcome::Programmed);
            // The module stays on: the port ends as soon as its removal's probe is cut.
            const std::int64_t sentUs = station.display.states.end()[-2].beganUs;
            EXPECT_GT(sentUs, c.doneAtUs);
            EXPECT_LE(last.beganUs - sentUs, 30'000);
        } else {
            EXPECT_GE(last.beganUs, c.doneAtUs);
            EXPECT_LE(last.beganUs - c.doneAtUs, 20'000);
        }
    }
}

}  // namespace
}  // namespace telikon::station
