#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Journal.h"
#include "UnitOutcome.h"
#include "UnitsTable.h"

namespace telikon::station {

// Which attempts a report counts. Times are the journal's own ISO 8601 UTC text, compared as
// text, so a bare date ("2026-12-01") is midnight of that day: an attempt counts when it started
// at or after `from` and before `to`. An empty field does not filter.
struct ReportFilter {
    std::string from;
    std::string to;
    std::string station;
};

// A port or a station as it took part: its attempts, the units whose first finished attempt
// (one not interrupted) was made there and how many of those were programmed by it, and the
// attempts that failed there. An interrupted attempt is the operator's doing, not the unit's: it
// counts as an attempt and never as a failure or a unit's first.
struct PlaceFigures {
    std::string station;
    std::string name;           // a port's lasting name where the journal has one, else as named
    std::string adapterSerial;  // ports only, where known
    std::size_t attempts = 0;
    std::size_t firstAttempts = 0;
    std::size_t firstPassed = 0;
    std::size_t failures = 0;

    // Nothing where no unit made its first attempt here.
    std::optional<double> FirstPassYield() const;
};

// Attempts, not units: a unit that failed twice in an hour counts twice in its `failed`, as the
// floor's load is what an hour shows; interrupted attempts count in neither.
struct HourFigures {
    std::string hour;  // "2026-12-01T10:00:00Z", the hour the attempts finished in
    std::size_t programmed = 0;
    std::size_t failed = 0;
};

// The attempts that programmed a unit taking at least `fromSeconds` from start to end and less
// than the next bucket's: each such attempt, so a unit programmed twice counts twice, as both
// took the floor's time.
struct DurationBucket {
    long long fromSeconds = 0;
    std::size_t attempts = 0;
};
inline constexpr long long kDurationBucketSeconds = 5;

struct UnitFigures {
    std::string unit;
    std::size_t attempts = 0;
    std::size_t programmed = 0;
    std::size_t failures = 0;
};

// What a batch came to, read from its journal in one pass.
struct BatchFigures {
    std::vector<std::string> checksums;  // of the images sent, ascending
    std::optional<std::size_t> inTable;  // where a units table was given
    std::optional<std::size_t> left;     // the table's units neither programmed nor given up
    std::size_t attempts = 0;
    std::size_t units = 0;       // with at least one attempt
    std::size_t programmed = 0;  // units with an attempt that ended Programmed
    std::size_t failedForGood = 0;
    std::size_t interrupted = 0;        // attempts
    std::string firstAttempt;           // the earliest start, empty without attempts
    std::string lastAttempt;            // the latest finish
    std::vector<std::string> stations;  // ascending; empty names left out
    std::vector<PlaceFigures> ports;    // the worst first: lowest yield, then most failures
    std::vector<PlaceFigures> stationFigures;
    std::vector<HourFigures> hours;  // every hour from the first to the last, in order
    std::vector<std::pair<UnitOutcome, std::size_t>> failuresByKind;  // most frequent first
    std::vector<DurationBucket> durations;  // every bucket from 0 to the longest, in order
    std::vector<UnitFigures> givenUp;       // ascending by unit
    std::vector<UnitFigures> programmedAgain;
};

// Reads the figures of the attempts `filter` lets through, in one pass over `journal`: the memory
// it takes grows with the units, ports and hours, not with the attempts. `table`, where given, is
// the batch's units table, for the units in it and those left.
JournalStatus ReadBatchFigures(Journal& journal, const ReportFilter& filter,
                               const std::vector<UnitRow>* table, BatchFigures& figures);

}  // namespace telikon::station
