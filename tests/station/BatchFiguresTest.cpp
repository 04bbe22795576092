/*
 * Tests how ReadBatchFigures turns a journal's attempts into the figures of a batch report. Most
 * tests put attempts, usually test::Batch(), into a MemoryJournal and check exact counts. One test
 * also records the batch into SQLite and PostgreSQL journals and checks that they give the same
 * figures as memory. The helpers below print each kind of figure as text, so that one EXPECT_EQ
 * compares a whole list and a failure shows the differing entry.
 */
#include "BatchFigures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "BatchAttempts.h"
#include "JournalLocation.h"
#include "SqliteJournal.h"
#include "StationOnFakes.h"
#include "TakePostgresServer.h"
#include "TempDir.h"

namespace telikon::station {
namespace {

using test::Batch;

// Puts the attempts into a MemoryJournal and reads them under the filter, with the unit table when
// one is given. A failed read is recorded as a test failure, but the figures are still returned so
// that later checks run.
BatchFigures Read(std::vector<Attempt> attempts, const ReportFilter& filter = {},
                  const std::vector<UnitRow>* table = nullptr) {
    MemoryJournal journal;
    journal.attempts = std::move(attempts);
    BatchFigures figures;
    EXPECT_TRUE(ReadBatchFigures(journal, filter, table, figures).ok());
    return figures;
}

// One entry per place: station/name/adapterSerial, then attempts, firstPassed/firstAttempts, then
// failures. For example, "A/COM2/ 4 0/2 3; " is station A, port COM2, no adapter serial, 4
// attempts, none of its 2 first attempts passed, and 3 failures.
std::string Places(const std::vector<PlaceFigures>& places) {
    std::string text;
    for (const PlaceFigures& p : places) {
        text += p.station + "/" + p.name + "/" + p.adapterSerial + " " +
                std::to_string(p.attempts) + " " + std::to_string(p.firstPassed) + "/" +
                std::to_string(p.firstAttempts) + " " + std::to_string(p.failures) + "; ";
    }
    return text;
}

// Every item, the last included, is followed by "; ", so an empty list gives an empty string.
template <typename List, typename Show>
std::string Joined(const List& list, Show show) {
    std::string text;
    for (const auto& item : list) {
        text += show(item) + "; ";
    }
    return text;
}

// Unit, attempts, programmed, failures. For example, "u2 3 0 3" is three attempts, none
// programmed, all three failed.
std::string Units(const std::vector<UnitFigures>& units) {
    return Joined(units, [](const UnitFigures& u) {
        return u.unit + " " + std::to_string(u.attempts) + " " + std::to_string(u.programmed) +
               " " + std::to_string(u.failures);
    });
}

// Hour, then the number programmed and the number failed in that hour.
std::string Hours(const std::vector<HourFigures>& hours) {
    return Joined(hours, [](const HourFigures& h) {
        return h.hour + " " + std::to_string(h.programmed) + " " + std::to_string(h.failed);
    });
}

// Outcome name with its count, in the order the figures give them.
std::string Kinds(const std::vector<std::pair<UnitOutcome, std::size_t>>& kinds) {
    return Joined(kinds, [](const auto& kind) {
        return std::string(UnitOutcomeName(kind.first)) + " " + std::to_string(kind.second);
    });
}

// Each bucket as fromSeconds:attempts. For example, "20:3" is three attempts in the bucket whose
// fromSeconds is 20.
std::string Durations(const std::vector<DurationBucket>& buckets) {
    return Joined(buckets, [](const DurationBucket& b) {
        return std::to_string(b.fromSeconds) + ":" + std::to_string(b.attempts);
    });
}

// Every figure as text, one line each, so that two readings compare at once and a difference
// shows where it is.
std::string Described(const BatchFigures& f) {
    // An absent count prints as "-", so that absent and zero read differently.
    const auto optional = [](const std::optional<std::size_t>& n) {
        return n ? std::to_string(*n) : std::string("-");
    };
    return Joined(f.checksums, [](const std::string& c) { return c; }) + "\n" +
           optional(f.inTable) + " " + optional(f.left) + " " + std::to_string(f.attempts) + " " +
           std::to_string(f.units) + " " + std::to_string(f.programmed) + " " +
           std::to_string(f.failedForGood) + " " + std::to_string(f.interrupted) + " " +
           f.firstAttempt + " " + f.lastAttempt + "\n" +
           Joined(f.stations, [](const std::string& s) { return s; }) + "\n" + Places(f.ports) +
           "\n" + Places(f.stationFigures) + "\n" + Hours(f.hours) + "\n" +
           Kinds(f.failuresByKind) + "\n" + Durations(f.durations) + "\n" + Units(f.givenUp) +
           "\n" + Units(f.programmedAgain);
}

// Seven table units give inTable and left. The batch tries six of them; u7 is never tried.
TEST(BatchFigures, CountTheBatchExactly) {
    std::vector<UnitRow> table;
    for (const char* unit : {"u1", "u2", "u3", "u4", "u5", "u6", "u7"}) {
        // Only the unit name matters here; the other fields are left at zero or empty.
        table.push_back({0, unit, {}});
    }
    const BatchFigures f = Read(Batch(), {}, &table);

    EXPECT_EQ(f.checksums, (std::vector<std::string>{"1A2B", "3C4D"}));
    EXPECT_EQ(f.inTable, 7U);
    EXPECT_EQ(f.left, 2U) << "u6, one failure short of given up, and u7, never tried";
    EXPECT_EQ(f.attempts, 14U);
    EXPECT_EQ(f.units, 6U);
    EXPECT_EQ(f.programmed, 3U);
    EXPECT_EQ(f.failedForGood, 2U);
    EXPECT_EQ(f.interrupted, 1U);
    EXPECT_EQ(f.firstAttempt, "2026-12-01T10:00:00Z");
    EXPECT_EQ(f.lastAttempt, "2026-12-01T12:06:02Z");
    EXPECT_EQ(f.stations, (std::vector<std::string>{"A", "B"}));

    // The interrupted attempt is no unit's first: u3's first is its programmed one on B.
    EXPECT_EQ(Places(f.ports),
              "A/COM2/ 4 0/2 3; B/usb-FTDI_B1/B1 8 1/3 6; "
              "A/usb-FTDI_A1/A1 2 1/1 0; ");
    // These entries have the station as their name and leave the station field empty. A and B both
    // have a yield of 1/3, so the ordering falls to the failure count.
    EXPECT_EQ(Places(f.stationFigures), "/B/ 8 1/3 6; /A/ 6 1/3 3; ")
        << "an equal yield puts the station with more failures first";
    // ports[1] is B/usb-FTDI_B1 with 1 of 3 first attempts passed, so its yield is 1/3.
    EXPECT_DOUBLE_EQ(*f.ports[1].FirstPassYield(), 1.0 / 3.0);

    // Hours with no attempts do not appear: the 10:00 hour has 1 programmed and 3 failed, and the
    // 11:00 hour has 2 and 0.
    EXPECT_EQ(Hours(f.hours),
              "2026-12-01T10:00:00Z 1 3; 2026-12-01T11:00:00Z 2 0; 2026-12-01T12:00:00Z 1 6; ");
    EXPECT_EQ(Kinds(f.failuresByKind),
              "no-connection 2; read-back-differs 2; port-not-opened 1; verification 1; "
              "block-read 1; write-error 1; restart-not-delivered 1; ");
    // Buckets run in steps of 5 seconds from 0 to 30 and are listed even when empty.
    EXPECT_EQ(Durations(f.durations), "0:0; 5:0; 10:0; 15:0; 20:3; 25:0; 30:1; ");
    EXPECT_EQ(Units(f.givenUp), "u2 3 0 3; u5 3 0 3; ");
    EXPECT_EQ(Units(f.programmedAgain), "u1 2 2 0; ");
}

TEST(BatchFigures, FiltersChooseTheAttemptsByStartAndStation) {
    struct Case {
        ReportFilter filter;
        std::size_t attempts;
        std::size_t programmed;
    };
    // The fields are from, to and station. from is inclusive and to is exclusive. For example, the
    // 11:00 to 12:00 case takes only the 11:00 hour's 2 programmed attempts. An unknown station
    // gives zeros rather than an error.
    const Case cases[] = {
        {{"2026-12-01T11:00:00Z", "", ""}, 9, 3},
        {{"", "2026-12-01T11:00:00Z", ""}, 5, 1},
        {{"2026-12-01T11:00:00Z", "2026-12-01T12:00:00Z", ""}, 2, 2},  // `to` not included
        {{"", "", "B"}, 8, 1},
        {{"2026-12-01T12:00:00Z", "", "B"}, 5, 0},
        {{"2026-12-01", "2026-12-02", ""}, 14, 3},  // a bare date is that day's midnight
        {{"", "", "C"}, 0, 0},
    };
    // The case's filter is printed with each failure, so the message shows which row differs.
    for (const Case& c : cases) {
        const BatchFigures f = Read(Batch(), c.filter);
        EXPECT_EQ(f.attempts, c.attempts)
            << c.filter.from << ".." << c.filter.to << " " << c.filter.station;
        EXPECT_EQ(f.programmed, c.programmed)
            << c.filter.from << ".." << c.filter.to << " " << c.filter.station;
    }
}

// The batch as each kind of journal keeps it and `telikon report` opens it: the same figures as
// from memory. PostgreSQL stores rows its own way (NULL for a missing lasting name, every
// attempt with its station, each station's recorded through a journal of its own, read back
// row by row); SQLite keeps no station, so it is the batch without them.
TEST(BatchFigures, ReadTheSameFromEveryKindOfJournal) {
    // A copy with every station cleared is what a SQLite journal can give back, since SQLite keeps
    // no station.
    std::vector<Attempt> withoutStations = Batch();
    for (Attempt& a : withoutStations) {
        a.station.clear();
    }
    const BatchFigures fromMemory = Read(Batch());
    const BatchFigures fromMemoryWithoutStations = Read(withoutStations);
    // This guard checks that the batch really has stations that change stationFigures. Without it,
    // a reader that dropped stations would pass the PostgreSQL check unnoticed.
    ASSERT_NE(Places(fromMemory.stationFigures), Places(fromMemoryWithoutStations.stationFigures));

    telikon::test::TempDir dir;
    {
        std::unique_ptr<Journal> sqlite;
        ASSERT_TRUE(OpenSqliteJournalForStation(dir / "journal.sqlite", sqlite).ok());
        for (const Attempt& a : withoutStations) {
            ASSERT_TRUE(sqlite->Record(a).ok());
        }
    }
    std::unique_ptr<Journal> reader;
    // The location is passed as a string, the way the report command receives it.
    ASSERT_TRUE(OpenJournalForReading((dir / "journal.sqlite").string(), reader).ok());
    BatchFigures figures;
    ASSERT_TRUE(ReadBatchFigures(*reader, {}, nullptr, figures).ok());
    EXPECT_EQ(Described(figures), Described(fromMemoryWithoutStations)) << "SQLite";

    telikon::test::PostgresServer* server = nullptr;
    // Without a PostgreSQL server the rest of the test is skipped.
    TELIKON_TAKE_POSTGRES_SERVER(server);
    const std::string uri = server->Uri(server->NewDatabase());
    {
        // One journal per station, opened at that station's first attempt. operator[] inserts an
        // empty pointer for a new name, and the null check below catches it.
        std::map<std::string, std::unique_ptr<Journal>> stations;
        for (const Attempt& a : Batch()) {
            std::unique_ptr<Journal>& journal = stations[a.station];
            if (!journal) {
                ASSERT_TRUE(OpenJournalForStation(uri, a.station, journal).ok());
            }
            ASSERT_TRUE(journal->Record(a).ok());
        }
    }
    // Reopening replaces the SQLite reader with one on the database.
    ASSERT_TRUE(OpenJournalForReading(uri, reader).ok());
    ASSERT_TRUE(ReadBatchFigures(*reader, {}, nullptr, figures).ok());
    EXPECT_EQ(Described(figures), Described(fromMemory)) << "PostgreSQL";
}

// Enough units that the table finding them grows several times, one of them with a name longer
// than the blocks names are kept in, each programmed, programmed again or given up in turns and
// met again after all the others: every unit counted once, under its own name.
TEST(BatchFigures, ManyUnitsAreEachKeptOnceUnderTheirOwnNames) {
    // 5000 short names plus one of 1 MiB and 5 bytes give 5001 units.
    constexpr int kUnits = 5000;
    std::vector<std::string> names;
    for (int i = 0; i < kUnits; ++i) {
        names.push_back("n-" + std::to_string(i));
    }
    names.push_back(std::string((1 << 20) + 5, 'x'));
    std::vector<Attempt> attempts;
    const auto attempt = [&](const std::string& unit, UnitOutcome outcome) {
        Attempt a = test::OnPort("A1");
        a.unit = unit;
        a.outcome = outcome;
        attempts.push_back(a);
    };
    // Index i%3==1 fails in all three rounds, so 1667 units are given up. Index i%3==0 is
    // programmed once, in round 0. Index i%3==2 is programmed in rounds 0 and 1, so 1667 units are
    // programmed again. 1667+1667 gives the 3334 programmed.
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i % 3 == 1) {
                attempt(names[i], UnitOutcome::Verification);
            } else if (round == 0 || (i % 3 == 2 && round == 1)) {
                attempt(names[i], UnitOutcome::Programmed);
            }
        }
    }
    // One given-up unit, one programmed-again unit, the long name, and "n-", which has no
    // attempts, so only "n-" is left.
    std::vector<UnitRow> table;
    for (const std::string& unit : {names[1], names[2], names.back(), std::string("n-")}) {
        table.push_back({0, unit, {}});
    }
    const BatchFigures f = Read(attempts, {}, &table);
    EXPECT_EQ(f.units, names.size());
    EXPECT_EQ(f.programmed, 3334U);
    ASSERT_EQ(f.givenUp.size(), 1667U);
    // The expected ends show the lists ordered by name as strings: "n-997" sorts after "n-4999",
    // and "n-1001" before "n-101". The long name of x's sorts last.
    EXPECT_EQ(Units({f.givenUp.front(), f.givenUp.back()}), "n-1 3 0 3; n-997 3 0 3; ");
    ASSERT_EQ(f.programmedAgain.size(), 1667U);
    EXPECT_EQ(Units({f.programmedAgain.front()}), "n-1001 2 2 0; ");
    EXPECT_EQ(f.programmedAgain.back().unit, names.back());
    EXPECT_EQ(f.left, 1U) << "n-, never tried";
}

// With no table passed, inTable stays empty rather than zero.
TEST(BatchFigures, AnEmptyJournalGivesZeros) {
    const BatchFigures f = Read({});
    EXPECT_EQ(f.attempts, 0U);
    EXPECT_EQ(f.units, 0U);
    EXPECT_EQ(f.programmed, 0U);
    EXPECT_FALSE(f.inTable.has_value());
    EXPECT_TRUE(f.firstAttempt.empty());
    EXPECT_TRUE(f.ports.empty() && f.hours.empty() && f.durations.empty() &&
                f.failuresByKind.empty() && f.checksums.empty());
}

}  // namespace
}  // namespace telikon::station
