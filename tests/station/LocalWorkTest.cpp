// One station's own work over its journal: a retry of the units that failed for good.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "StationOnFakes.h"

namespace telikon::station {
namespace {

Attempt Ended(const std::string& unit, UnitOutcome outcome) {
    Attempt attempt;
    attempt.unit = unit;
    attempt.outcome = outcome;
    return attempt;
}

// Takes each module off once its attempt ends and puts the next on: the port sees two probes
// unanswered, then a module again.
class SwappingDisplay final : public StationDisplay {
  public:
    explicit SwappingDisplay(testing::FakeModule& module) : module_(module) {}
    void Show(std::size_t, const PortState& state) override {
        if (state.phase == PortPhase::Done || state.phase == PortPhase::Failed) {
            module_.versionReplies = {"", ""};
        }
    }
    void Tally(const UnitQueue::Counts&) override {}

  private:
    testing::FakeModule& module_;
};

// Only the table's units that failed and were never programmed are queued, each with its tries
// again; the journal keeps the earlier attempts beside the new ones.
TEST(LocalWork, ARetryQueuesOnlyTheUnitsThatFailedAndWereNeverProgrammed) {
    OnePortStation station(
        "unit,phone1\nA-01,600100201\nA-02,600100202\nA-03,600100203\nA-04,600100204\n"
        "A-05,600100205\nA-06,600100206\n");
    std::vector<Attempt>& earlier = station.journal.attempts;
    for (int i = 0; i < kFailuresBeforeGivingUp; ++i) {
        earlier.push_back(Ended("A-01", UnitOutcome::Verification));
    }
    earlier.push_back(Ended("A-02", UnitOutcome::Programmed));
    earlier.push_back(Ended("A-03", UnitOutcome::NoConnection));
    earlier.push_back(Ended("A-03", UnitOutcome::Programmed));  // failed, then programmed
    earlier.push_back(Ended("A-04", UnitOutcome::Interrupted));
    earlier.push_back(Ended("A-06", UnitOutcome::PortNotOpened));
    earlier.push_back(Ended("Z-99", UnitOutcome::ReadBackDiffers));  // not in this table
    const std::size_t before = earlier.size();

    JournalStatus read;
    LocalWork retry(station.units, station.journal, kFailuresBeforeGivingUp, read, true);
    ASSERT_TRUE(read.ok());
    const UnitQueue::Counts counts = retry.Tally();
    EXPECT_EQ(counts.total, 2u);
    EXPECT_EQ(counts.waiting, 2u);
    EXPECT_EQ(counts.programmed, 0u);

    // The first send of A-01 fails again, its block 2 never kept in four tries: a retried unit
    // has every try once more.
    station.module.memory.fill(0xA5);
    station.module.storeWrite = [tries = 0](const testing::FakeModule::Frame& frame) mutable {
        return frame.address != 128 || ++tries > 4;
    };
    SwappingDisplay swapping(station.module);
    station.setup.display = &swapping;
    station.setup.work = &retry;
    const StationSummary summary = station.Run();
    EXPECT_EQ(summary.counts.programmed, 2u);
    EXPECT_EQ(summary.counts.failed, 0u);

    std::map<std::string, std::vector<UnitOutcome>> now;
    for (std::size_t i = before; i < earlier.size(); ++i) {
        now[earlier[i].unit].push_back(earlier[i].outcome);
    }
    const std::map<std::string, std::vector<UnitOutcome>> expected{
        {"A-01", {UnitOutcome::Verification, UnitOutcome::Programmed}},
        {"A-06", {UnitOutcome::Programmed}},
    };
    EXPECT_EQ(now, expected);
    EXPECT_EQ(earlier.front().outcome, UnitOutcome::Verification);
}

}  // namespace
}  // namespace telikon::station
