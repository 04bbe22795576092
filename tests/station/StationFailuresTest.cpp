// How the station reports a port whose unit does not go through: the states a display receives,
// as data, on a fake module in simulated time.

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ImageLayout.h"
#include "StationOnFakes.h"

namespace telikon::station {
namespace {

using testing::FakeClock;
using testing::FakeModule;
using enum PortPhase;

constexpr char kOneUnit[] = "unit,phone1\nU-1,600100200\n";
constexpr std::size_t kBlock1 = kWriteRanges[0].offset;
constexpr std::size_t kBlock2 = kWriteRanges[1].offset;

// What the tests compare of a state.
struct Seen {
    Seen(PortPhase phase, std::string unit = {}, int block = 0,
         std::optional<UnitOutcome> outcome = {})
        : phase(phase), unit(std::move(unit)), block(block), outcome(outcome) {}
    explicit Seen(const PortState& state)
        : Seen(state.phase, state.unit, state.block, state.outcome) {}

    PortPhase phase;
    std::string unit;
    int block;
    std::optional<UnitOutcome> outcome;

    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
    out << "{phase " << static_cast<int>(seen.phase) << ", " << seen.unit << ", block "
        << seen.block;
    if (seen.outcome) {
        out << ", " << UnitOutcomeName(*seen.outcome);
    }
    return out << "}";
}

std::vector<Seen> SeenOf(const RecordingDisplay& display) {
    return {display.states.begin(), display.states.end()};
}

// The states of a send of U-1 whose block 2 fails all four tries, then `end`.
std::vector<Seen> BlockTwoFails(std::initializer_list<Seen> end) {
    std::vector<Seen> seen{{WaitingForModule}, {Connecting, "U-1"}, {WritingBlock, "U-1", 1}};
    seen.insert(seen.end(), 4, {WritingBlock, "U-1", 2});
    seen.insert(seen.end(), end);
    return seen;
}

// A module that never keeps block 2: four tries, then the unit fails for good, with the
// operation's reason.
TEST(StationFailures, AModuleFailingVerification) {
    OnePortStation station(kOneUnit);
    station.maxFailures = 1;
    station.module.memory.fill(0xA5);  // so that what is not stored does not read back as sent
    station.module.storeWrite = [](const FakeModule::Frame& frame) {
        return frame.address != kBlock2;
    };

    const StationSummary summary = station.Run();

    const std::vector<Seen> expected =
        BlockTwoFails({{Failed, "U-1", 0, UnitOutcome::Verification}, {Finished}});
    EXPECT_EQ(SeenOf(station.display), expected);
    const std::vector<PortState>& states = station.display.states;
    ASSERT_EQ(states.size(), expected.size());
    EXPECT_EQ(states[6].blockAttempt, 4);
    EXPECT_EQ(states[7].message, "Błąd weryfikacji 2");
    for (const PortState& state : states) {
        EXPECT_EQ(state.port, "COM1");
    }
    EXPECT_EQ(summary.counts.failed, 1u);
}

// The module goes off the line once block 2 is written: each try of it finds nobody to write to,
// and the unit fails without a restart.
TEST(StationFailures, AModuleTakenOffMidSend) {
    OnePortStation station(kOneUnit);
    station.maxFailures = 1;
    testing::FakeSerialLine& line = station.line;
    station.module.storeWrite = [&line](const FakeModule::Frame& frame) {
        if (frame.address == kBlock2) {
            line.hangUpAfter = line.written.size();
        }
        return true;
    };

    station.Run();

    const std::vector<Seen> expected =
        BlockTwoFails({{Failed, "U-1", 0, UnitOutcome::WriteError}, {Finished}});
    EXPECT_EQ(SeenOf(station.display), expected);
}

// Ctrl-C during block 1 lets the unit go on; the second, during block 2, cuts the port off (the
// block's tries fail at once): the unit is interrupted, not failed, and the port stops.
TEST(StationFailures, ASecondCtrlC) {
    OnePortStation station(kOneUnit);
    std::atomic<int> interrupts{0};
    station.setup.interrupts = &interrupts;
    station.module.storeWrite = [&interrupts](const FakeModule::Frame& frame) {
        if (frame.address == kBlock1 || frame.address == kBlock2) {
            ++interrupts;
        }
        return true;
    };

    const StationSummary summary = station.Run();

    EXPECT_EQ(interrupts, 2);
    const std::vector<Seen> expected =
        BlockTwoFails({{Interrupted, "U-1", 0, UnitOutcome::Interrupted}, {Stopped}});
    EXPECT_EQ(SeenOf(station.display), expected);
    EXPECT_TRUE(summary.interrupted);
    EXPECT_EQ(summary.counts.failed, 0u);
    ASSERT_EQ(station.journal.attempts.size(), 1u);
    EXPECT_EQ(station.journal.attempts[0].outcome, UnitOutcome::Interrupted);
}

// Work whose journal refuses the first record: the attempt is kept, and no unit is taken until
// the journal answers again, which it does once a port has said twice why it waits.
class JournalAwayWork final : public StationWork {
  public:
    JournalAwayWork(const UnitRow& row, FakeClock& clock) : row_(row), clock_(clock) {}

    const UnitRow* Take() override { return std::exchange(taken_, true) ? nullptr : &row_; }
    bool Finish(const UnitRow&, const Attempt&) override {
        kept_ = 1;
        return false;
    }
    bool AllDone() override { return holdupsTold_ >= 2; }
    void WaitForChange(std::chrono::milliseconds limit) override {
        clock_.Advance(std::chrono::microseconds(limit).count());
    }
    UnitQueue::Counts Tally() override { return {}; }
    std::optional<WorkHoldup> Holdup() override {
        ++holdupsTold_;
        return WorkHoldup{true, "server closed the connection", kept_};
    }
    JournalStatus Close() override { return {}; }

  private:
    const UnitRow& row_;
    FakeClock& clock_;
    bool taken_ = false;
    std::size_t kept_ = 0;
    int holdupsTold_ = 0;
};

// The unit is done but only kept; the module is taken off and the next one waits for the
// journal, the attempt still counted as kept, its state's moment that of its first report.
TEST(StationFailures, AJournalThatRefusesARecord) {
    OnePortStation station(kOneUnit);
    JournalAwayWork work(station.units.at(0), station.clock);
    station.setup.work = &work;
    // The send goes on the probe's answer and the read-back asks again; then two probes go
    // unanswered (the module is taken off) before the next module answers.
    station.module.versionReplies = {"TELIKv2.1", "TELIKv2.1", "", ""};

    station.Run();

    const std::vector<Seen> expected{
        {WaitingForModule},       {Connecting, "U-1"},
        {WritingBlock, "U-1", 1}, {WritingBlock, "U-1", 2},
        {WritingBlock, "U-1", 3}, {Restarting, "U-1"},
        {Verifying, "U-1"},       {Done, "U-1", 0, UnitOutcome::Programmed},
        {WaitingForModule},       {JournalUnreachable},
        {JournalUnreachable},     {Finished},
    };
    EXPECT_EQ(SeenOf(station.display), expected);
    const std::vector<PortState>& states = station.display.states;
    ASSERT_EQ(states.size(), expected.size());
    EXPECT_TRUE(states[7].onlyKept);
    EXPECT_EQ(states[9].attemptsKept, 1u);
    EXPECT_EQ(states[9].message, "server closed the connection");
    EXPECT_EQ(states[10], states[9]);
    EXPECT_LT(states[10].beganUs, states[11].beganUs);
}

}  // namespace
}  // namespace telikon::station
