#include "BatchFigures.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "BatchAttempts.h"
#include "StationOnFakes.h"

namespace telikon::station {
namespace {

using test::Batch;

BatchFigures Read(std::vector<Attempt> attempts, const ReportFilter& filter = {},
                  const std::vector<UnitRow>* table = nullptr) {
    MemoryJournal journal;
    journal.attempts = std::move(attempts);
    BatchFigures figures;
    EXPECT_TRUE(ReadBatchFigures(journal, filter, table, figures).ok());
    return figures;
}

std::string Places(const std::vector<PlaceFigures>& places) {
    std::string text;
    for (const PlaceFigures& p : places) {
        text += p.station + "/" + p.name + "/" + p.adapterSerial + " " +
                std::to_string(p.attempts) + " " + std::to_string(p.firstPassed) + "/" +
                std::to_string(p.firstAttempts) + " " + std::to_string(p.failures) + "; ";
    }
    return text;
}

template <typename List, typename Show>
std::string Joined(const List& list, Show show) {
    std::string text;
    for (const auto& item : list) {
        text += show(item) + "; ";
    }
    return text;
}

std::string Units(const std::vector<UnitFigures>& units) {
    return Joined(units, [](const UnitFigures& u) {
        return u.unit + " " + std::to_string(u.attempts) + " " + std::to_string(u.programmed) +
               " " + std::to_string(u.failures);
    });
}

TEST(BatchFigures, CountTheBatchExactly) {
    std::vector<UnitRow> table;
    for (const char* unit : {"u1", "u2", "u3", "u4", "u5", "u6", "u7"}) {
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
    EXPECT_EQ(Places(f.stationFigures), "/B/ 8 1/3 6; /A/ 6 1/3 3; ")
        << "an equal yield puts the station with more failures first";
    EXPECT_DOUBLE_EQ(*f.ports[1].FirstPassYield(), 1.0 / 3.0);

    EXPECT_EQ(Joined(f.hours,
                     [](const HourFigures& h) {
                         return h.hour + " " + std::to_string(h.programmed) + " " +
                                std::to_string(h.failed);
                     }),
              "2026-12-01T10:00:00Z 1 3; 2026-12-01T11:00:00Z 2 0; 2026-12-01T12:00:00Z 1 6; ");
    EXPECT_EQ(Joined(f.failuresByKind,
                     [](const auto& kind) {
                         return std::string(UnitOutcomeName(kind.first)) + " " +
                                std::to_string(kind.second);
                     }),
              "no-connection 2; read-back-differs 2; port-not-opened 1; verification 1; "
              "block-read 1; write-error 1; restart-not-delivered 1; ");
    EXPECT_EQ(Joined(f.durations,
                     [](const DurationBucket& b) {
                         return std::to_string(b.fromSeconds) + ":" + std::to_string(b.attempts);
                     }),
              "0:0; 5:0; 10:0; 15:0; 20:3; 25:0; 30:1; ");
    EXPECT_EQ(Units(f.givenUp), "u2 3 0 3; u5 3 0 3; ");
    EXPECT_EQ(Units(f.programmedAgain), "u1 2 2 0; ");
}

TEST(BatchFigures, FiltersChooseTheAttemptsByStartAndStation) {
    struct Case {
        ReportFilter filter;
        std::size_t attempts;
        std::size_t programmed;
    };
    const Case cases[] = {
        {{"2026-12-01T11:00:00Z", "", ""}, 9, 3},
        {{"", "2026-12-01T11:00:00Z", ""}, 5, 1},
        {{"2026-12-01T11:00:00Z", "2026-12-01T12:00:00Z", ""}, 2, 2},  // `to` not included
        {{"", "", "B"}, 8, 1},
        {{"2026-12-01T12:00:00Z", "", "B"}, 5, 0},
        {{"2026-12-01", "2026-12-02", ""}, 14, 3},  // a bare date is that day's midnight
        {{"", "", "C"}, 0, 0},
    };
    for (const Case& c : cases) {
        const BatchFigures f = Read(Batch(), c.filter);
        EXPECT_EQ(f.attempts, c.attempts)
            << c.filter.from << ".." << c.filter.to << " " << c.filter.station;
        EXPECT_EQ(f.programmed, c.programmed)
            << c.filter.from << ".." << c.filter.to << " " << c.filter.station;
    }
}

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
