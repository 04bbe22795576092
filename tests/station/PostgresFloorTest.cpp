#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ImageLayout.h"
#include "JournalLocation.h"
#include "PostgresFloor.h"
#include "StationOnFakes.h"
#include "TakePostgresServer.h"
#include "UtcClock.h"

namespace telikon::station {
namespace {

using test::PostgresServer;

// Stations on one database, their leases counted on a clock the test moves. Upkeep runs only
// when a test calls it, so that each step is where the test puts it.
class SharedFloorTest : public ::testing::Test {
  protected:
    static constexpr std::int64_t kLeaseMs = 120'000;

    void SetUp() override {
        TELIKON_TAKE_POSTGRES_SERVER(server_);
        database_ = server_->NewDatabase();
        uri_ = server_->Uri(database_);
        for (const char* unit : {"U-1", "U-2", "U-3", "U-4"}) {
            units_.push_back(UnitRow{0, unit, {}});
        }
    }

    FloorSetup Setup(const std::string& station) {
        FloorSetup setup;
        setup.uri = uri_;
        setup.station = station;
        setup.templateFingerprint = "template-1";
        setup.tableFingerprint = "table-1";
        setup.units = &units_;
        setup.now = [this] { return now_; };
        setup.keepUpInBackground = false;
        return setup;
    }

    std::unique_ptr<SharedFloor> Join(const std::string& station, bool retryFailed = false,
                                      int maxFailures = kFailuresBeforeGivingUp) {
        FloorSetup setup = Setup(station);
        setup.retryFailed = retryFailed;
        setup.maxFailures = maxFailures;
        std::unique_ptr<SharedFloor> floor;
        const JournalStatus joined = JoinPostgresFloor(setup, floor);
        EXPECT_TRUE(joined.ok()) << joined.reason();
        return floor;
    }

    static Attempt Ended(const UnitRow& row, UnitOutcome outcome) {
        Attempt attempt;
        attempt.unit = row.unit;
        attempt.port = attempt.device = "/dev/ttyUSB0";
        attempt.startedAt = attempt.finishedAt = "2026-12-13T10:00:00Z";
        attempt.outcome = outcome;
        return attempt;
    }

    // The server ends every station's connection to the test's database, as a restart would.
    void CutTheStationsOff() {
        std::string error;
        ASSERT_TRUE(server_->Execute(database_,
                                     "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                     "WHERE application_name = 'telikon station' "
                                     "AND datname = current_database()",
                                     error))
            << error;
    }

    // A station of one port named `name` on the floor, whose modules never keep block 2: each
    // unit fails for good at its first attempt, the operator taking the module off and putting
    // the next on. It leaves the floor when it ends; the units that failed for good.
    std::size_t FailEveryUnit(const std::string& name) {
        OnePortStation station("unit\n");
        testing::FakeModule& module = station.module;
        module.memory.fill(0xA5);  // so that what is not stored does not read back as sent
        module.storeWrite = [&module, tries = 0](const testing::FakeModule::Frame& frame) mutable {
            if (frame.address != kWriteRanges[1].offset) {
                return true;
            }
            if (++tries % 4 == 0) {
                // The send gives up: the module goes unanswering for two probes, as taken off.
                module.versionReplies.insert(module.versionReplies.end(), 2, "");
            }
            return false;
        };
        std::unique_ptr<SharedFloor> floor = Join(name, false, 1);
        if (!floor) {
            return 0;
        }
        station.setup.work = floor.get();
        const StationSummary summary = station.Run();
        EXPECT_EQ(summary.recorded.reason(), "");
        return summary.counts.failed;
    }

    // Each step: `station` takes a unit, which must be `unit`, and ends it with `outcome`.
    struct Step {
        SharedFloor* station;
        const char* unit;
        UnitOutcome outcome;
    };
    static void Play(std::initializer_list<Step> steps) {
        for (const Step& step : steps) {
            const UnitRow* row = step.station->Take();
            ASSERT_NE(row, nullptr) << step.unit;
            EXPECT_EQ(row->unit, step.unit);
            step.station->Finish(*row, Ended(*row, step.outcome));
        }
    }

    std::size_t RecordedAttempts() {
        std::unique_ptr<Journal> reader;
        EXPECT_TRUE(OpenJournalForReading(uri_, reader).ok());
        std::size_t count = 0;
        EXPECT_TRUE(reader->ForEachAttempt([&](const Attempt&) { return ++count, true; }).ok());
        return count;
    }

    PostgresServer* server_ = nullptr;
    std::string database_;
    std::string uri_;
    std::vector<UnitRow> units_;
    std::int64_t now_ = WallClockMs();
};

TEST_F(SharedFloorTest, StationsSplitTheUnitsAndEndWhenAllAreProgrammed) {
    auto a = Join("A");
    auto b = Join("B");
    ASSERT_TRUE(a && b);
    std::set<std::string> taken;
    for (SharedFloor* floor : {a.get(), b.get(), a.get(), b.get()}) {
        const UnitRow* row = floor->Take();
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(taken.insert(row->unit).second) << row->unit << " taken twice";
        EXPECT_FALSE(floor->AllDone());
        EXPECT_TRUE(floor->Finish(*row, Ended(*row, UnitOutcome::Programmed)));
    }
    EXPECT_EQ(a->Take(), nullptr);
    a->KeepUp();
    b->KeepUp();
    EXPECT_TRUE(a->AllDone());
    EXPECT_TRUE(b->AllDone());
    EXPECT_EQ(a->Tally().programmed, 4u);
    EXPECT_EQ(a->Close().reason(), "");
    EXPECT_EQ(b->Close().reason(), "");
    EXPECT_EQ(RecordedAttempts(), 4u);

    // The batch again with nobody at work: the journal's programmed units are not taken again.
    auto again = Join("A");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Take(), nullptr);
    EXPECT_TRUE(again->AllDone());
}

TEST_F(SharedFloorTest, AClaimLapsesOnlyWhenItsStationStopsRenewingIt) {
    auto a = Join("A");
    auto b = Join("B");
    ASSERT_TRUE(a && b);
    const UnitRow* held = a->Take();
    ASSERT_NE(held, nullptr);

    // A renews while it works: past the first lease its claim still holds.
    now_ += kLeaseMs * 2 / 3;
    a->KeepUp();
    now_ += kLeaseMs * 2 / 3;
    std::set<std::string> takenByB;
    while (const UnitRow* row = b->Take()) {
        takenByB.insert(row->unit);
    }
    EXPECT_EQ(takenByB.size(), 3u);
    EXPECT_FALSE(takenByB.contains(held->unit));

    // A stops (killed: no Finish, no upkeep); a lease later B takes its unit.
    now_ += kLeaseMs;
    const UnitRow* lapsed = b->Take();
    ASSERT_NE(lapsed, nullptr);
    EXPECT_EQ(lapsed->unit, held->unit);
    EXPECT_EQ(b->Take(), nullptr);
}

// A claim the station made but never heard of (the connection broke between the claim's commit
// and its reply) is its own: renewing it keeps the others off, so the station takes it itself,
// and never again a unit it has in hand.
TEST_F(SharedFloorTest, AStationTakesAClaimOfItsOwnThatItLostTheReplyOf) {
    auto a = Join("A");
    auto b = Join("B");
    ASSERT_TRUE(a && b);
    std::string error;
    ASSERT_TRUE(server_->Execute(database_,
                                 "UPDATE telikon_units SET station = 'A', lease_until = " +
                                     std::to_string(now_ + kLeaseMs) + " WHERE unit = 'U-1'",
                                 error))
        << error;
    std::set<std::string> takenByA;
    while (const UnitRow* row = a->Take()) {
        EXPECT_TRUE(takenByA.insert(row->unit).second) << row->unit << " taken twice";
    }
    EXPECT_EQ(takenByA, (std::set<std::string>{"U-1", "U-2", "U-3", "U-4"}));
    EXPECT_EQ(b->Take(), nullptr);
}

TEST_F(SharedFloorTest, AFailedUnitGoesToTheEndOfTheLineUntilItHasFailedForGood) {
    auto a = Join("A");
    auto b = Join("B");
    ASSERT_TRUE(a && b);
    Play({
        {a.get(), "U-1", UnitOutcome::NoConnection},  // failure 1; U-1 to the end of the line
        {b.get(), "U-2", UnitOutcome::Programmed},
        {a.get(), "U-3", UnitOutcome::Programmed},
        {b.get(), "U-4", UnitOutcome::Programmed},
        {a.get(), "U-1", UnitOutcome::Interrupted},  // counts as no failure
        {b.get(), "U-1", UnitOutcome::Verification},
        {a.get(), "U-1", UnitOutcome::ReadBackDiffers},  // failure 3: failed for good
    });
    EXPECT_EQ(a->Take(), nullptr);
    a->KeepUp();
    EXPECT_TRUE(a->AllDone());
    EXPECT_EQ(a->Tally().failed, 1u);
    EXPECT_EQ(a->Tally().programmed, 3u);
}

TEST_F(SharedFloorTest, AStationThatDoesNotFitTheFloorIsRefused) {
    auto a = Join("A");
    ASSERT_TRUE(a);
    struct Case {
        const char* name;
        std::function<void(FloorSetup&)> change;
        const char* reason;
    };
    const Case cases[] = {
        {"the same name", [](FloorSetup&) {}, "a station named 'A' is at work on this journal"},
        {"another template",
         [](FloorSetup& s) {
             s.station = "C";
             s.templateFingerprint = "template-2";
         },
         "the stations at work on this journal have a different template or units table"},
        {"another table",
         [](FloorSetup& s) {
             s.station = "C";
             s.tableFingerprint = "table-2";
         },
         "the stations at work on this journal have a different template or units table"},
        {"a clock an hour ahead",
         [this](FloorSetup& s) {
             s.station = "C";
             s.now = [this] { return now_ + 3'600'000; };
         },
         "s ahead of the database server's; stations sharing a journal need clocks"},
    };
    for (const Case& c : cases) {
        FloorSetup setup = Setup("A");
        c.change(setup);
        std::unique_ptr<SharedFloor> floor;
        const JournalStatus joined = JoinPostgresFloor(setup, floor);
        EXPECT_FALSE(joined.ok()) << c.name;
        EXPECT_NE(joined.reason().find(c.reason), std::string::npos) << joined.reason();
        EXPECT_EQ(floor, nullptr);
    }
    // Once the floor is empty, another batch may begin.
    EXPECT_EQ(a->Close().reason(), "");
    FloorSetup next = Setup("B");
    next.templateFingerprint = "template-2";
    std::unique_ptr<SharedFloor> floor;
    EXPECT_TRUE(JoinPostgresFloor(next, floor).ok());
}

// The server drops the station's connection: the attempt under way is kept, no unit is taken
// meanwhile, and the next round of upkeep reconnects and records it once.
TEST_F(SharedFloorTest, AnAttemptFinishedWhileTheDatabaseIsAwayIsKeptAndRecordedOnce) {
    auto a = Join("A");
    ASSERT_TRUE(a);
    const UnitRow* row = a->Take();
    ASSERT_NE(row, nullptr);
    ASSERT_NO_FATAL_FAILURE(CutTheStationsOff());

    EXPECT_FALSE(a->Finish(*row, Ended(*row, UnitOutcome::Programmed)));
    EXPECT_EQ(a->Take(), nullptr);
    const std::optional<WorkHoldup> away = a->Holdup();
    ASSERT_TRUE(away);
    EXPECT_TRUE(away->journalAway);
    EXPECT_NE(away->reason, "");
    EXPECT_EQ(away->attemptsKept, 1u);
    EXPECT_FALSE(a->AllDone());

    now_ += 60'000;  // past the back-off
    a->KeepUp();
    EXPECT_EQ(a->Holdup(), std::nullopt);
    EXPECT_EQ(a->Tally().programmed, 1u);
    const UnitRow* next = a->Take();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->unit, row->unit);
    EXPECT_EQ(RecordedAttempts(), 1u);

    // Away again with nothing kept: the hold-up says so and counts no attempts.
    ASSERT_NO_FATAL_FAILURE(CutTheStationsOff());
    EXPECT_EQ(a->Take(), nullptr);
    const std::optional<WorkHoldup> again = a->Holdup();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->journalAway);
    EXPECT_NE(again->reason, "");
    EXPECT_EQ(again->attemptsKept, 0u);
}

// A station joining with retryFailed while another works on the batch: the units that failed for
// good wait again at the end of the line with no failures, the station at work sees them come
// back, and their earlier attempts stay.
TEST_F(SharedFloorTest, RetryOnAFloorAtWorkGivesTheFailedUnitsNewTries) {
    auto a = Join("A");
    ASSERT_TRUE(a);
    Play({
        {a.get(), "U-1", UnitOutcome::Programmed},
        {a.get(), "U-2", UnitOutcome::Programmed},
    });
    EXPECT_EQ(FailEveryUnit("F"), 2u);
    a->KeepUp();
    EXPECT_TRUE(a->AllDone());

    auto b = Join("B", true);
    ASSERT_TRUE(b);
    std::vector<std::vector<std::string>> rows;
    std::string error;
    ASSERT_TRUE(server_->Query(database_,
                               "SELECT unit, state, failures, station FROM telikon_units "
                               "WHERE unit IN ('U-3', 'U-4') ORDER BY turn",
                               rows, error))
        << error;
    const std::vector<std::vector<std::string>> waitingAgain{{"U-3", "0", "0", ""},
                                                             {"U-4", "0", "0", ""}};
    EXPECT_EQ(rows, waitingAgain);
    a->KeepUp();
    EXPECT_FALSE(a->AllDone());
    EXPECT_EQ(a->Tally().failed, 0u);
    EXPECT_EQ(a->Tally().waiting, 2u);
    Play({
        {b.get(), "U-3", UnitOutcome::Verification},  // back in line, its first failure again
        {a.get(), "U-4", UnitOutcome::Programmed},
        {b.get(), "U-3", UnitOutcome::Programmed},
    });
    a->KeepUp();
    EXPECT_TRUE(a->AllDone());
    EXPECT_EQ(a->Tally().programmed, 4u);
    EXPECT_EQ(RecordedAttempts(), 7u);
}

// The first station of a batch that retries makes the batch of the table's units the journal
// holds as failed and never programmed; one joining it later without the flag works on it.
TEST_F(SharedFloorTest, RetryOnAFreshFloorIsTheUnitsThatFailedAndWereNeverProgrammed) {
    const std::vector<UnitRow> all = units_;
    units_.resize(3);
    EXPECT_EQ(FailEveryUnit("F"), 3u);
    units_ = all;
    units_.push_back(UnitRow{0, "U-5", {}});  // never tried
    {
        auto a = Join("A");
        ASSERT_TRUE(a);
        Play({
            {a.get(), "U-1", UnitOutcome::Programmed},   // failed, then programmed
            {a.get(), "U-2", UnitOutcome::Interrupted},  // failed, then interrupted
            {a.get(), "U-3", UnitOutcome::NoConnection},
            {a.get(), "U-4", UnitOutcome::Interrupted},  // no failure
        });
        EXPECT_EQ(a->Close().reason(), "");
    }

    auto b = Join("B", true);
    auto c = Join("C");
    ASSERT_TRUE(b && c);
    EXPECT_EQ(c->Tally().total, 2u);
    EXPECT_EQ(c->Tally().waiting, 2u);
    Play({
        {c.get(), "U-2", UnitOutcome::Programmed},
        {b.get(), "U-3", UnitOutcome::Programmed},
    });
    EXPECT_EQ(b->Take(), nullptr);
    EXPECT_TRUE(b->AllDone());
}

// The other stations as a station sees them, in words that show in a failure.
std::vector<std::string> Others(SharedFloor& floor) {
    std::vector<std::string> others;
    for (const StationAtWork& s : floor.OtherStations()) {
        others.push_back(s.name + ": programmed " + std::to_string(s.programmed) + ", failed " +
                         std::to_string(s.failed) + ", in hand " + std::to_string(s.inHand));
    }
    return others;
}

// Each station sees the others at work with their counts in this batch, as the last round of
// upkeep found them, and not itself; one that left or whose lease lapsed drops out.
TEST_F(SharedFloorTest, OtherStationsAreTheOthersAtWorkWithTheirCountsInThisBatch) {
    {
        // An earlier batch: its counts are not this one's.
        auto earlier = Join("A");
        ASSERT_TRUE(earlier);
        Play({{earlier.get(), "U-1", UnitOutcome::NoConnection}});
        EXPECT_EQ(earlier->Close().reason(), "");
    }
    units_.push_back(UnitRow{0, "U-5", {}});
    auto a = Join("A");
    auto b = Join("B");
    auto c = Join("C");
    ASSERT_TRUE(a && b && c);
    Play({
        {a.get(), "U-1", UnitOutcome::Programmed},
        {a.get(), "U-2", UnitOutcome::NoConnection},
        {a.get(), "U-3", UnitOutcome::Interrupted},
    });
    ASSERT_NE(a->Take(), nullptr);
    ASSERT_NE(b->Take(), nullptr);
    ASSERT_NE(b->Take(), nullptr);
    for (SharedFloor* floor : {a.get(), b.get(), c.get()}) {
        floor->KeepUp();
    }
    const std::string atA = "A: programmed 1, failed 1, in hand 1";
    const std::string atB = "B: programmed 0, failed 0, in hand 2";
    const std::string atC = "C: programmed 0, failed 0, in hand 0";
    EXPECT_EQ(Others(*a), (std::vector<std::string>{atB, atC}));
    EXPECT_EQ(Others(*c), (std::vector<std::string>{atA, atB}));

    EXPECT_EQ(b->Close().reason(), "");
    c->KeepUp();
    EXPECT_EQ(Others(*c), std::vector<std::string>{atA});

    // A stops renewing (killed); C renews, and a lease later A is gone.
    now_ += kLeaseMs * 2 / 3;
    c->KeepUp();
    now_ += kLeaseMs * 2 / 3;
    c->KeepUp();
    EXPECT_EQ(Others(*c), std::vector<std::string>{});
}

// A station hears of the others' records as they commit, with no round of upkeep of its own:
// the one that did not record the batch's last unit learns at once that its work is over, and
// sees the recording station's tally.
TEST_F(SharedFloorTest, AStationHearsOfTheOthersRecordsAsTheyCommit) {
    auto a = Join("A");
    FloorSetup listening = Setup("B");
    listening.keepUpInBackground = true;
    std::unique_ptr<SharedFloor> b;
    ASSERT_TRUE(JoinPostgresFloor(listening, b).ok());
    ASSERT_TRUE(a && b);
    Play({
        {a.get(), "U-1", UnitOutcome::Programmed},
        {a.get(), "U-2", UnitOutcome::NoConnection},
        {a.get(), "U-3", UnitOutcome::Programmed},
        {a.get(), "U-4", UnitOutcome::Programmed},
        {a.get(), "U-2", UnitOutcome::Programmed},
    });
    EXPECT_TRUE(a->AllDone());

    // Without notices B would count again only at its next renewal, a third of a lease away.
    const auto recorded = std::chrono::steady_clock::now();
    while (!b->AllDone() && std::chrono::steady_clock::now() - recorded < std::chrono::seconds(5)) {
        b->WaitForChange(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(b->AllDone());
    EXPECT_LT(std::chrono::steady_clock::now() - recorded, std::chrono::milliseconds(500));
    EXPECT_EQ(b->Tally().programmed, 4u);
    EXPECT_EQ(Others(*b), std::vector<std::string>{"A: programmed 4, failed 1, in hand 0"});
    EXPECT_EQ(b->Close().reason(), "");
}

}  // namespace
}  // namespace telikon::station
