#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "JournalLocation.h"
#include "PostgresFloor.h"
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

    std::unique_ptr<SharedFloor> Join(const std::string& station) {
        std::unique_ptr<SharedFloor> floor;
        const JournalStatus joined = JoinPostgresFloor(Setup(station), floor);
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
    struct Step {
        SharedFloor* station;
        const char* unit;  // the one it is given
        UnitOutcome outcome;
    };
    const Step steps[] = {
        {a.get(), "U-1", UnitOutcome::NoConnection},  // failure 1; U-1 to the end of the line
        {b.get(), "U-2", UnitOutcome::Programmed},
        {a.get(), "U-3", UnitOutcome::Programmed},
        {b.get(), "U-4", UnitOutcome::Programmed},
        {a.get(), "U-1", UnitOutcome::Interrupted},  // counts as no failure
        {b.get(), "U-1", UnitOutcome::Verification},
        {a.get(), "U-1", UnitOutcome::ReadBackDiffers},  // failure 3: failed for good
    };
    for (const Step& step : steps) {
        const UnitRow* row = step.station->Take();
        ASSERT_NE(row, nullptr) << step.unit;
        EXPECT_EQ(row->unit, step.unit);
        step.station->Finish(*row, Ended(*row, step.outcome));
    }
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

}  // namespace
}  // namespace telikon::station
