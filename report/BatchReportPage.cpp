#include "BatchReportPage.h"

#include <memory>
#include <span>

#include "AtomicFile.h"
#include "HtmlPage.h"
#include "JournalLocation.h"
#include "ProtocolMinimum.h"
#include "SvgChart.h"
#include "UtcClock.h"
#include "Utf8Path.h"

namespace telikon::report {

namespace {

using station::BatchFigures;
using station::PlaceFigures;
using station::UnitFigures;

// The page's words, in the tool's language, in one place for the translation to come.
// Long names (a port's lasting name) break anywhere rather than push a table off the page; the
// batch's own table reads as a list of names and values.
constexpr std::string_view kPageCss = R"(
td { overflow-wrap: anywhere; }
#batch td:first-child { white-space: nowrap; font-weight: bold; }
)";

namespace words {
constexpr const char* kTitle = "Batch report";
constexpr const char* kJournal = "Journal";
constexpr const char* kMadeAt = "Made at (UTC)";
constexpr const char* kCovers = "Attempts counted";
constexpr const char* kAllAttempts = "all";
constexpr const char* kFrom = "started from ";
constexpr const char* kTo = "started before ";
constexpr const char* kAtStation = "at station ";
constexpr const char* kNothingYet =
    "Nothing yet: the journal has no attempts that these figures would count.";

constexpr const char* kBatch = "The batch";
constexpr const char* kChecksums = "Template checksums";
constexpr const char* kInTable = "Units in the table";
constexpr const char* kUnits = "Units tried";
constexpr const char* kProgrammed = "Programmed";
constexpr const char* kFailedForGood = "Failed for good";
constexpr const char* kLeft = "Left";
constexpr const char* kNotKnown = "not known (no units table given)";
constexpr const char* kFirstAttempt = "First attempt";
constexpr const char* kLastAttempt = "Last attempt";
constexpr const char* kStations = "Stations";
constexpr const char* kPorts = "Ports";
constexpr const char* kAttempts = "Attempts";
constexpr const char* kInterrupted = "Interrupted attempts";
constexpr const char* kNone = "none";
constexpr const char* kNoName = "(no name)";

constexpr const char* kPerHour = "Units programmed per hour";
constexpr const char* kPerHourDescription =
    "Stacked columns, one per hour in which attempts finished: the units programmed (dark, "
    "solid) and the attempts that failed (light, dashed outline).";
constexpr const char* kHourAxis = "hour the attempts finished (UTC)";
constexpr const char* kCountAxis = "count";
constexpr const char* kHour = "Hour (UTC)";
constexpr const char* kFailedAttempts = "Failed attempts";
constexpr const char* kProgrammedSeries = "programmed";
constexpr const char* kFailedSeries = "failed attempts";

constexpr const char* kPortYield = "First-pass yield of each port";
constexpr const char* kStationYield = "First-pass yield of each station";
constexpr const char* kYieldDescription =
    "Horizontal bars, worst first: the share of the units whose first attempt was made there "
    "that it programmed, with the failures there.";
constexpr const char* kYieldAxis = "first-pass yield (%)";
constexpr const char* kStation = "Station";
constexpr const char* kPort = "Port";
constexpr const char* kAdapterSerial = "Adapter serial";
constexpr const char* kFirstAttempts = "First attempts";
constexpr const char* kFirstPassed = "Passed at first";
constexpr const char* kFirstPassYield = "First-pass yield";
constexpr const char* kFailures = "Failures";
constexpr const char* kFailuresSeries = "failures";
constexpr const char* kOf = " of ";
constexpr const char* kFailuresNote = " failures";
constexpr const char* kNoFirstAttempt = "no first attempt";

constexpr const char* kByKind = "Failures by kind";
constexpr const char* kByKindDescription =
    "Columns of the failures of each kind, most frequent first, as the journal names them, with "
    "the running share of all failures as a line on the right axis.";
constexpr const char* kKindAxis = "kind of failure";
constexpr const char* kKind = "Kind";
constexpr const char* kShare = "Share";
constexpr const char* kRunningShare = "running share";
constexpr const char* kCumulativeShare = "Cumulative share";
constexpr const char* kNoFailures = "No attempt failed.";

constexpr const char* kDurations = "Time of a programmed unit";
constexpr const char* kDurationsDescription =
    "Histogram of the time from start to end of each attempt that programmed its unit, in "
    "buckets of five seconds, with the least time the protocol allows marked by a dashed "
    "vertical line.";
constexpr const char* kSecondsAxis = "seconds from start to end";
constexpr const char* kProgrammedAttemptsAxis = "programmed attempts";
constexpr const char* kFromSeconds = "From (s)";
constexpr const char* kToSeconds = "To (s)";
constexpr const char* kMinimum = "protocol minimum ";
constexpr const char* kSeconds = " s";
constexpr const char* kNoDurations = "No attempt programmed a unit.";

constexpr const char* kGivenUp = "Units that failed for good";
constexpr const char* kProgrammedAgain = "Units programmed more than once";
constexpr const char* kUnit = "Unit";
constexpr const char* kNoUnits = "None.";
}  // namespace words

std::string Element(std::string_view tag, std::string_view content) {
    return "<" + std::string(tag) + ">" + EscapeHtml(content) + "</" + std::string(tag) + ">";
}

std::string Section(std::string_view heading) {
    return "<h2>" + EscapeHtml(heading) + "</h2>\n";
}

std::string Paragraph(std::string_view text) {
    return Element("p", text) + "\n";
}

// A table cell: numbers right-aligned in figures of equal width.
struct Cell {
    std::string text;
    bool number = false;
};

Cell Count(std::size_t count) {
    return {std::to_string(count), true};
}

Cell Percent(std::optional<double> share) {
    return share ? Cell{FormatNumber(*share * 100) + " %", true} : Cell{"\xE2\x80\x94", true};
}

std::string Table(std::string_view id, const std::vector<Cell>& headings,
                  const std::vector<std::vector<Cell>>& rows) {
    std::string table = "<table id=\"" + EscapeHtml(id) + "\">\n";
    if (!headings.empty()) {
        table += "<thead><tr>";
        for (const Cell& heading : headings) {
            table += heading.number ? "<th class=\"number\">" : "<th>";
            table += EscapeHtml(heading.text) + "</th>";
        }
        table += "</tr></thead>\n";
    }
    table += "<tbody>\n";
    for (const std::vector<Cell>& row : rows) {
        table += "<tr>";
        for (const Cell& cell : row) {
            table += cell.number ? "<td class=\"number\">" : "<td>";
            table += EscapeHtml(cell.text) + "</td>";
        }
        table += "</tr>\n";
    }
    return table + "</tbody>\n</table>\n";
}

// A chart and, below it, the table of its numbers.
std::string Figure(const std::string& svg, const std::string& table) {
    return "<figure>\n" + svg + "</figure>\n" + table;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + (item.empty() ? std::string(words::kNoName) : item);
    }
    return text.empty() ? words::kNone : text;
}

std::string OrNone(const std::string& text) {
    return text.empty() ? words::kNone : text;
}

std::string Covered(const station::ReportFilter& filter) {
    std::vector<std::string> parts;
    if (!filter.from.empty()) {
        parts.push_back(words::kFrom + filter.from);
    }
    if (!filter.to.empty()) {
        parts.push_back(words::kTo + filter.to);
    }
    if (!filter.station.empty()) {
        parts.push_back(words::kAtStation + filter.station);
    }
    return parts.empty() ? words::kAllAttempts : Joined(parts);
}

std::string PortLabel(const PlaceFigures& port) {
    std::string label = port.station.empty() ? port.name : port.station + ": " + port.name;
    return port.adapterSerial.empty() ? label : label + " (" + port.adapterSerial + ")";
}

std::string HeadingTable(const BatchReportHeading& heading) {
    return Table("report-source", {{words::kJournal}, {words::kMadeAt}, {words::kCovers}},
                 {{{heading.journal}, {heading.madeAt}, {Covered(heading.filter)}}});
}

std::string BatchSection(const BatchFigures& f) {
    std::vector<std::string> ports;
    for (const PlaceFigures& port : f.ports) {
        ports.push_back(PortLabel(port));
    }
    const auto known = [](const std::optional<std::size_t>& count) {
        return count ? Count(*count) : Cell{words::kNotKnown};
    };
    std::vector<std::vector<Cell>> rows = {
        {{words::kChecksums}, {Joined(f.checksums)}},
        {{words::kInTable}, known(f.inTable)},
        {{words::kUnits}, Count(f.units)},
        {{words::kProgrammed}, Count(f.programmed)},
        {{words::kFailedForGood}, Count(f.failedForGood)},
        {{words::kLeft}, known(f.left)},
        {{words::kFirstAttempt}, {OrNone(f.firstAttempt)}},
        {{words::kLastAttempt}, {OrNone(f.lastAttempt)}},
        {{words::kStations}, {Joined(f.stations)}},
        {{words::kPorts}, {Joined(ports)}},
        {{words::kAttempts}, Count(f.attempts)},
        {{words::kInterrupted}, Count(f.interrupted)},
    };
    for (std::vector<Cell>& row : rows) {
        row[1].number = false;
    }
    return Section(words::kBatch) + Table("batch", {}, rows);
}

// An hour's label: its time, with the date where a day begins and on the first.
std::string HourLabel(const std::string& hour, bool first) {
    const std::string time = hour.substr(11, 5);
    return first || time == "00:00" ? hour.substr(5, 5) + " " + time : time;
}

std::string HoursSection(const BatchFigures& f) {
    std::vector<std::string> labels;
    ChartSeries programmed{words::kProgrammedSeries, {}};
    ChartSeries failed{words::kFailedSeries, {}};
    std::vector<std::vector<Cell>> rows;
    for (const station::HourFigures& hour : f.hours) {
        labels.push_back(HourLabel(hour.hour, labels.empty()));
        programmed.values.push_back(static_cast<double>(hour.programmed));
        failed.values.push_back(static_cast<double>(hour.failed));
        rows.push_back({{hour.hour}, Count(hour.programmed), Count(hour.failed)});
    }
    const std::string svg =
        StackedColumnChart({"per-hour", words::kPerHour, words::kPerHourDescription},
                           {words::kHourAxis, words::kCountAxis}, labels, {programmed, failed});
    return Section(words::kPerHour) +
           Figure(
               svg,
               Table("per-hour-table",
                     {{words::kHour}, {words::kProgrammed, true}, {words::kFailedAttempts, true}},
                     rows));
}

std::string PlaceNote(const PlaceFigures& place) {
    const std::optional<double> yield = place.FirstPassYield();
    const std::string failures = std::to_string(place.failures) + words::kFailuresNote;
    if (!yield) {
        return std::string(words::kNoFirstAttempt) + ", " + failures;
    }
    return FormatNumber(*yield * 100) + " % (" + std::to_string(place.firstPassed) + words::kOf +
           std::to_string(place.firstAttempts) + "), " + failures;
}

// The yield of each port or station as bars, worst first as the figures list them.
std::string PlacesSection(const std::vector<PlaceFigures>& places, bool ports) {
    const std::string id = ports ? "ports" : "stations";
    const char* heading = ports ? words::kPortYield : words::kStationYield;
    std::vector<ChartBar> bars;
    std::vector<std::vector<Cell>> rows;
    for (const PlaceFigures& place : places) {
        const std::optional<double> yield = place.FirstPassYield();
        bars.push_back(
            {ports ? PortLabel(place) : (place.name.empty() ? words::kNoName : place.name),
             yield ? std::optional<double>(*yield * 100) : std::nullopt, PlaceNote(place)});
        std::vector<Cell> row{{ports ? place.station : place.name}};
        if (ports) {
            row.push_back({place.name});
            row.push_back({place.adapterSerial});
        }
        for (Cell cell : {Count(place.attempts), Count(place.firstAttempts),
                          Count(place.firstPassed), Percent(yield), Count(place.failures)}) {
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    std::vector<Cell> headings{{words::kStation}};
    if (ports) {
        headings.push_back({words::kPort});
        headings.push_back({words::kAdapterSerial});
    }
    for (const char* number : {words::kAttempts, words::kFirstAttempts, words::kFirstPassed,
                               words::kFirstPassYield, words::kFailures}) {
        headings.push_back({number, true});
    }
    const std::string svg =
        HorizontalBarChart({id, heading, words::kYieldDescription}, words::kYieldAxis, 100, bars);
    return Section(heading) + Figure(svg, Table(id + "-table", headings, rows));
}

std::string KindsSection(const BatchFigures& f) {
    std::string section = Section(words::kByKind);
    if (f.failuresByKind.empty()) {
        return section + Paragraph(words::kNoFailures);
    }
    std::size_t total = 0;
    for (const auto& [kind, count] : f.failuresByKind) {
        total += count;
    }
    std::vector<std::string> kinds;
    std::vector<double> counts;
    std::vector<std::vector<Cell>> rows;
    std::size_t running = 0;
    for (const auto& [kind, count] : f.failuresByKind) {
        kinds.emplace_back(station::UnitOutcomeName(kind));
        counts.push_back(static_cast<double>(count));
        running += count;
        rows.push_back({{kinds.back()},
                        Count(count),
                        Percent(static_cast<double>(count) / static_cast<double>(total)),
                        Percent(static_cast<double>(running) / static_cast<double>(total))});
    }
    const std::string svg = ParetoChart({"kinds", words::kByKind, words::kByKindDescription},
                                        {words::kKindAxis, words::kFailures}, words::kFailures,
                                        words::kRunningShare, kinds, counts);
    return section + Figure(svg, Table("kinds-table",
                                       {{words::kKind},
                                        {words::kFailures, true},
                                        {words::kShare, true},
                                        {words::kCumulativeShare, true}},
                                       rows));
}

std::string DurationsSection(const BatchFigures& f) {
    std::string section = Section(words::kDurations);
    if (f.durations.empty()) {
        return section + Paragraph(words::kNoDurations);
    }
    std::vector<double> counts;
    std::vector<std::vector<Cell>> rows;
    for (const station::DurationBucket& bucket : f.durations) {
        counts.push_back(static_cast<double>(bucket.attempts));
        rows.push_back(
            {{std::to_string(bucket.fromSeconds), true},
             {std::to_string(bucket.fromSeconds + station::kDurationBucketSeconds), true},
             Count(bucket.attempts)});
    }
    const double minimum = UnitMinimumMs() / 1000;
    const std::string svg =
        HistogramChart({"durations", words::kDurations, words::kDurationsDescription},
                       {words::kSecondsAxis, words::kProgrammedAttemptsAxis},
                       static_cast<double>(station::kDurationBucketSeconds), counts, minimum,
                       words::kMinimum + FormatNumber(minimum) + words::kSeconds);
    return section + Figure(svg, Table("durations-table",
                                       {{words::kFromSeconds, true},
                                        {words::kToSeconds, true},
                                        {words::kAttempts, true}},
                                       rows));
}

std::string UnitsSection(std::string_view id, std::string_view heading,
                         const std::vector<UnitFigures>& units) {
    std::string section = Section(heading);
    if (units.empty()) {
        return section + Paragraph(words::kNoUnits);
    }
    std::vector<std::vector<Cell>> rows;
    for (const UnitFigures& unit : units) {
        rows.push_back(
            {{unit.unit}, Count(unit.attempts), Count(unit.programmed), Count(unit.failures)});
    }
    return section + Table(id,
                           {{words::kUnit},
                            {words::kAttempts, true},
                            {words::kProgrammed, true},
                            {words::kFailures, true}},
                           rows);
}

}  // namespace

std::string BatchReportHtml(const BatchFigures& figures, const BatchReportHeading& heading) {
    std::string page = PageStart("en", words::kTitle, kPageCss);
    page += Element("h1", words::kTitle) + "\n" + HeadingTable(heading);
    if (figures.attempts == 0) {
        return page + "<p id=\"nothing-yet\">" + EscapeHtml(words::kNothingYet) + "</p>\n" +
               PageEnd();
    }
    page += BatchSection(figures);
    page += HoursSection(figures);
    page += PlacesSection(figures.ports, true);
    page += PlacesSection(figures.stationFigures, false);
    page += KindsSection(figures);
    page += DurationsSection(figures);
    page += UnitsSection("given-up", words::kGivenUp, figures.givenUp);
    page += UnitsSection("programmed-again", words::kProgrammedAgain, figures.programmedAgain);
    return page + PageEnd();
}

ReportStatus ReadReportFigures(const std::string& location, const station::ReportFilter& filter,
                               const std::vector<station::UnitRow>* table,
                               station::BatchFigures& figures) {
    std::unique_ptr<station::Journal> journal;
    station::JournalStatus read = station::OpenJournalForReading(location, journal);
    if (read.ok()) {
        read = station::ReadBatchFigures(*journal, filter, table, figures);
    }
    if (!read.ok()) {
        return {ReportError::Journal,
                station::ShownJournalLocation(location) + ": " + read.reason()};
    }
    return {};
}

ReportStatus WriteReportFile(const std::filesystem::path& path, std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (const WriteStatus written = WriteFileAtomically(path, std::span(bytes, text.size()));
        !written.ok()) {
        return {ReportError::Write, Utf8FromPath(path) + ": cannot save: " + written.reason()};
    }
    return {};
}

ReportStatus WriteBatchReport(const std::string& location, const station::ReportFilter& filter,
                              const std::vector<station::UnitRow>* table,
                              const std::filesystem::path& path) {
    BatchFigures figures;
    if (ReportStatus read = ReadReportFigures(location, filter, table, figures); !read.ok()) {
        return read;
    }
    return WriteReportFile(path, BatchReportHtml(figures, {station::ShownJournalLocation(location),
                                                           station::UtcNow(), filter}));
}

}  // namespace telikon::report
