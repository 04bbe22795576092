// One port of the station against a fake module, in simulated time.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "FakeModule.h"
#include "FakeSerialLine.h"
#include "LocalWork.h"
#include "Station.h"
#include "UnitsTable.h"

namespace telikon::station {
namespace {

using testing::FakeClock;
using testing::FakeModule;
using testing::FakeSerialLine;

class MemoryJournal final : public Journal {
  public:
    JournalStatus Record(const Attempt& attempt) override {
        std::lock_guard lock(mutex_);
        attempts.push_back(attempt);
        return {};
    }
    JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) override {
        std::lock_guard lock(mutex_);
        for (const Attempt& attempt : attempts) {
            if (!visit(attempt)) {
                break;
            }
        }
        return {};
    }
    JournalStatus ProgrammedUnits(const std::function<void(const std::string&)>&) override {
        return {};
    }
    JournalStatus LastProgrammed(const std::string&, std::optional<Attempt>&) override {
        return {};
    }

    std::vector<Attempt> attempts;

  private:
    std::mutex mutex_;
};

class StatesDisplay final : public StationDisplay {
  public:
    void PortState(std::size_t, const std::string& state) override { states.push_back(state); }
    void Tally(const UnitQueue::Counts&) override {}

    std::vector<std::string> states;
};

// The display follows the send's steps, a retried block included, and the module that answered
// the station's probe is not asked again before the send: only the read-back asks once more.
TEST(StationOnFakes, ShowsTheStepsAndSendsOnTheProbesAnswer) {
    FakeClock clock;
    FakeSerialLine line(clock);
    FakeModule module(line);
    module.memory.fill(0xA5);  // what the module held is not what is sent
    module.storeWrite = [](const FakeModule::Frame& frame) {
        return !(frame.address == 128 && frame.index == 1);  // the first write of block 2
    };
    MemoryJournal journal;
    StatesDisplay display;
    StationSetup setup;
    const auto units = ReadUnitsTable("unit,phone1\nU-1,600100200\n", setup.templateImage).rows;
    ASSERT_EQ(units.size(), 1u);
    JournalStatus read;
    LocalWork work(units, journal, 3, read);
    ASSERT_TRUE(read.ok());
    setup.ports = {PortName{"COM1", "/dev/fake"}};
    setup.work = &work;
    setup.display = &display;
    setup.portFactory = line.Factory();
    setup.clock = &clock;

    const StationSummary summary = RunStation(setup);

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
    EXPECT_EQ(display.states, states);
    EXPECT_EQ(module.Count(FakeModule::Command::Version), 2);
    ASSERT_EQ(journal.attempts.size(), 1u);
    EXPECT_EQ(journal.attempts[0].outcome, UnitOutcome::Programmed);
    EXPECT_EQ(journal.attempts[0].version, "TELIKv2.1");
}

}  // namespace
}  // namespace telikon::station
