#include "BatchFigures.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "StationOnFakes.h"

namespace telikon::station {
namespace {

// The ports the batch used, as the journal names them: station, port, lasting name, adapter.
Attempt OnPort(std::string_view port) {
    Attempt a;
    a.station = port.substr(0, 1);
    a.port = a.device = port == "B1" ? "COM1" : "COM" + std::string(port.substr(1));
    if (port != "A2") {  // A2 has no lasting name: it is known by what it was called
        a.byId = "usb-FTDI_" + std::string(port);
        a.adapterSerial = port;
    }
    return a;
}

// Two stations, three ports, every kind of failure: u1 programmed twice, u2 and u5 given up after
// three failures, u3 interrupted and then programmed, u6 one failure short of given up. One row
// an attempt: unit, port, start and finish on 2026-12-01, outcome, checksum.
constexpr std::string_view kBatch = R"(
u1 A1 10:00:00 10:00:22 programmed            1A2B
u2 A2 10:01:00 10:01:05 no-connection         1A2B
u2 A2 10:02:00 10:02:05 verification          1A2B
u2 B1 10:03:00 10:03:05 block-read            1A2B
u3 B1 10:10:00 10:10:03 interrupted           1A2B
u3 B1 11:05:00 11:05:21 programmed            1A2B
u1 A1 11:30:00 11:30:31 programmed            3C4D
u4 A2 12:00:00 12:00:04 write-error           1A2B
u4 A2 12:01:00 12:01:24 programmed            1A2B
u5 B1 12:02:00 12:02:01 port-not-opened       1A2B
u5 B1 12:03:00 12:03:30 restart-not-delivered 1A2B
u5 B1 12:04:00 12:04:30 read-back-differs     1A2B
u6 B1 12:05:00 12:05:30 read-back-differs     1A2B
u6 B1 12:06:00 12:06:02 no-connection         1A2B
)";

std::vector<Attempt> Batch() {
    std::vector<Attempt> attempts;
    std::istringstream rows{std::string(kBatch)};
    std::string unit, port, start, end, outcome, checksum;
    while (rows >> unit >> port >> start >> end >> outcome >> checksum) {
        Attempt a = OnPort(port);
        a.unit = unit;
        a.startedAt = "2026-12-01T" + start + "Z";
        a.finishedAt = "2026-12-01T" + end + "Z";
        a.outcome = ParseUnitOutcome(outcome).value();
        a.checksum = checksum;
        attempts.push_back(a);
    }
    return attempts;
}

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
