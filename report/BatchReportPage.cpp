#include "BatchReportPage.h"

#include <memory>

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

// Long names (a port's lasting name) break anywhere rather than push a table off the page; the
// batch's own table reads as a list of names and values.
constexpr std::string_view kPageCss = R"(
td { overflow-wrap: anywhere; }
#batch td:first-child { white-space: nowrap; font-weight: bold; }
)";

// The page's words, in the tool's language, in one place for the translation to come: each part
// of the page has its own, in the order it uses them.
struct HeadingWords {
    const char *title, *journal, *madeAt, *covers, *all, *from, *to, *atStation, *nothingYet;
};
struct BatchWords {
    const char *heading, *checksums, *inAll, *inTable, *units, *programmed, *failedForGood, *left,
        *notKnown, *firstAttempt, *lastAttempt, *stations, *ports, *attempts, *interrupted, *none,
        *noName;
};
struct ColumnWords {
    const char *hour, *failedAttempts, *station, *port, *adapterSerial, *firstAttempts,
        *firstPassed, *firstPassYield, *failures, *kind, *share, *cumulativeShare, *fromSeconds,
        *toSeconds, *unit;
};
struct LabelWords {
    const char *programmed, *failedAttempts, *failures, *runningShare, *of, *failuresNote,
        *noFirstAttempt, *minimum, *seconds, *noFailures, *noDurations, *givenUp, *programmedAgain,
        *noUnits;
};
// A chart's heading, which is also its title to a screen reader, what it shows, and its axes.
struct ChartWords {
    const char *heading, *description, *xAxis, *yAxis;
};

namespace words {
constexpr HeadingWords kHeading{
    "Batch report",
    "Journal",
    "Made at (UTC)",
    "Attempts counted",
    "all",
    "started from ",
    "started before ",
    "at station ",
    "Nothing yet: the journal has no attempts that these figures would count."};
constexpr BatchWords kBatch{"The batch",
                            "Checksums of the images sent",
                            " in all",
                            "Units in the table",
                            "Units tried",
                            "Programmed",
                            "Failed for good",
                            "Left",
                            "not known (no units table given)",
                            "First attempt",
                            "Last attempt",
                            "Stations",
                            "Ports",
                            "Attempts",
                            "Interrupted attempts",
                            "none",
                            "(no name)"};
constexpr ColumnWords kColumn{
    "Hour (UTC)",     "Failed attempts",  "Station",          "Port",     "Adapter serial",
    "First attempts", "Passed at first",  "First-pass yield", "Failures", "Kind",
    "Share",          "Cumulative share", "From (s)",         "To (s)",   "Unit"};
constexpr LabelWords kLabel{"programmed",
                            "failed attempts",
                            "failures",
                            "running share",
                            " of ",
                            " failed",
                            "no first attempt",
                            "protocol minimum ",
                            " s",
                            "No attempt failed.",
                            "No attempt programmed a unit.",
                            "Units that failed for good",
                            "Units programmed more than once",
                            "None."};
constexpr ChartWords kPerHourChart{
    "Units programmed per hour",
    "Stacked columns, one per hour in which attempts finished: the units programmed (dark, "
    "solid) and the attempts that failed (light, dashed outline).",
    "hour the attempts finished (UTC)", "count"};
constexpr ChartWords kPortChart{
    "First-pass yield of each port",
    "Horizontal bars, worst first: the share of the units whose first attempt was made there "
    "that it programmed, with the failures there.",
    "first-pass yield (%)", ""};
constexpr ChartWords kStationChart{
    "First-pass yield of each station",
    "Horizontal bars, worst first: the share of the units whose first attempt was made there "
    "that it programmed, with the failures there.",
    "first-pass yield (%)", ""};
constexpr ChartWords kKindsChart{
    "Failures by kind",
    "Columns of the failures of each kind, most frequent first, as the journal names them, with "
    "the running share of all failures as a line on the right axis.",
    "kind of failure", "Failures"};
constexpr ChartWords kDurationsChart{
    "Time of a programmed unit",
    "Histogram of the time from start to end of each attempt that programmed its unit, in "
    "buckets of five seconds, with the least time the protocol allows marked by a dashed "
    "vertical line.",
    "seconds from start to end", "programmed attempts"};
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

std::string TableStart(std::string_view id, const std::vector<Cell>& headings) {
    std::string table = "<table id=\"" + EscapeHtml(id) + "\">\n";
    if (!headings.empty()) {
        table += "<thead><tr>";
        for (const Cell& heading : headings) {
            table += heading.number ? "<th class=\"number\">" : "<th>";
            table += EscapeHtml(heading.text) + "</th>";
        }
        table += "</tr></thead>\n";
    }
    return table + "<tbody>\n";
}

constexpr std::string_view kTableEnd = "</tbody>\n</table>\n";

void AppendRow(std::string& table, const std::vector<Cell>& row) {
    table += "<tr>";
    for (const Cell& cell : row) {
        table += cell.number ? "<td class=\"number\">" : "<td>";
        table += EscapeHtml(cell.text);
        table += "</td>";
    }
    table += "</tr>\n";
}

std::string Table(std::string_view id, const std::vector<Cell>& headings,
                  const std::vector<std::vector<Cell>>& rows) {
    std::string table = TableStart(id, headings);
    for (const std::vector<Cell>& row : rows) {
        AppendRow(table, row);
    }
    return table += kTableEnd;
}

// A chart and, below it, the table of its numbers.
std::string Figure(const std::string& svg, const std::string& table) {
    return "<figure>\n" + svg + "</figure>\n" + table;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text +=
            (text.empty() ? "" : ", ") + (item.empty() ? std::string(words::kBatch.noName) : item);
    }
    return text.empty() ? words::kBatch.none : text;
}

std::string OrNone(const std::string& text) {
    return text.empty() ? words::kBatch.none : text;
}

std::string Covered(const station::ReportFilter& filter) {
    std::vector<std::string> parts;
    if (!filter.from.empty()) {
        parts.push_back(words::kHeading.from + filter.from);
    }
    if (!filter.to.empty()) {
        parts.push_back(words::kHeading.to + filter.to);
    }
    if (!filter.station.empty()) {
        parts.push_back(words::kHeading.atStation + filter.station);
    }
    return parts.empty() ? words::kHeading.all : Joined(parts);
}

std::string PortLabel(const PlaceFigures& port) {
    std::string label = port.station.empty() ? port.name : port.station + ": " + port.name;
    return port.adapterSerial.empty() ? label : label + " (" + port.adapterSerial + ")";
}

std::string HeadingTable(const BatchReportHeading& heading) {
    return Table("report-source",
                 {{words::kHeading.journal}, {words::kHeading.madeAt}, {words::kHeading.covers}},
                 {{{heading.journal}, {heading.madeAt}, {Covered(heading.filter)}}});
}

// Each unit's own fields give its image a checksum of its own: past a few, their number says more
// than the list, which on a large batch would fill pages.
std::string Checksums(const std::vector<std::string>& checksums) {
    constexpr std::size_t kListed = 8;
    if (checksums.size() <= kListed) {
        return Joined(checksums);
    }
    return Joined({checksums.begin(), checksums.begin() + kListed}) + ", … (" +
           std::to_string(checksums.size()) + words::kBatch.inAll + ")";
}

std::string BatchSection(const BatchFigures& f) {
    std::vector<std::string> ports;
    for (const PlaceFigures& port : f.ports) {
        ports.push_back(PortLabel(port));
    }
    const auto known = [](const std::optional<std::size_t>& count) {
        return count ? Count(*count) : Cell{words::kBatch.notKnown};
    };
    std::vector<std::vector<Cell>> rows = {
        {{words::kBatch.checksums}, {Checksums(f.checksums)}},
        {{words::kBatch.inTable}, known(f.inTable)},
        {{words::kBatch.units}, Count(f.units)},
        {{words::kBatch.programmed}, Count(f.programmed)},
        {{words::kBatch.failedForGood}, Count(f.failedForGood)},
        {{words::kBatch.left}, known(f.left)},
        {{words::kBatch.firstAttempt}, {OrNone(f.firstAttempt)}},
        {{words::kBatch.lastAttempt}, {OrNone(f.lastAttempt)}},
        {{words::kBatch.stations}, {Joined(f.stations)}},
        {{words::kBatch.ports}, {Joined(ports)}},
        {{words::kBatch.attempts}, Count(f.attempts)},
        {{words::kBatch.interrupted}, Count(f.interrupted)},
    };
    for (std::vector<Cell>& row : rows) {
        row[1].number = false;
    }
    return Section(words::kBatch.heading) + Table("batch", {}, rows);
}

// An hour's label: its time, with the date where a day begins and on the first.
std::string HourLabel(const std::string& hour, bool first) {
    const std::string time = hour.substr(11, 5);
    return first || time == "00:00" ? hour.substr(5, 5) + " " + time : time;
}

std::string HoursSection(const BatchFigures& f) {
    std::vector<std::string> labels;
    ChartSeries programmed{words::kLabel.programmed, {}};
    ChartSeries failed{words::kLabel.failedAttempts, {}};
    std::vector<std::vector<Cell>> rows;
    for (const station::HourFigures& hour : f.hours) {
        labels.push_back(HourLabel(hour.hour, labels.empty()));
        programmed.values.push_back(static_cast<double>(hour.programmed));
        failed.values.push_back(static_cast<double>(hour.failed));
        rows.push_back({{hour.hour}, Count(hour.programmed), Count(hour.failed)});
    }
    const std::string svg = StackedColumnChart(
        {"per-hour", words::kPerHourChart.heading, words::kPerHourChart.description},
        {words::kPerHourChart.xAxis, words::kPerHourChart.yAxis}, labels, {programmed, failed});
    return Section(words::kPerHourChart.heading) +
           Figure(svg, Table("per-hour-table",
                             {{words::kColumn.hour},
                              {words::kBatch.programmed, true},
                              {words::kColumn.failedAttempts, true}},
                             rows));
}

std::string PlaceNote(const PlaceFigures& place) {
    const std::optional<double> yield = place.FirstPassYield();
    const std::string failures = std::to_string(place.failures) + words::kLabel.failuresNote;
    if (!yield) {
        return std::string(words::kLabel.noFirstAttempt) + ", " + failures;
    }
    return FormatNumber(*yield * 100) + " % (" + std::to_string(place.firstPassed) +
           words::kLabel.of + std::to_string(place.firstAttempts) + "), " + failures;
}

// The yield of each port or station as bars, worst first as the figures list them.
std::string PlacesSection(const std::vector<PlaceFigures>& places, bool ports) {
    const std::string id = ports ? "ports" : "stations";
    const ChartWords& chart = ports ? words::kPortChart : words::kStationChart;
    std::vector<ChartBar> bars;
    std::vector<std::vector<Cell>> rows;
    for (const PlaceFigures& place : places) {
        const std::optional<double> yield = place.FirstPassYield();
        bars.push_back(
            {ports ? PortLabel(place) : (place.name.empty() ? words::kBatch.noName : place.name),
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
    std::vector<Cell> headings{{words::kColumn.station}};
    if (ports) {
        headings.push_back({words::kColumn.port});
        headings.push_back({words::kColumn.adapterSerial});
    }
    for (const char* number :
         {words::kBatch.attempts, words::kColumn.firstAttempts, words::kColumn.firstPassed,
          words::kColumn.firstPassYield, words::kColumn.failures}) {
        headings.push_back({number, true});
    }
    const std::string svg =
        HorizontalBarChart({id, chart.heading, chart.description}, chart.xAxis, 100, bars);
    return Section(chart.heading) + Figure(svg, Table(id + "-table", headings, rows));
}

std::string KindsSection(const BatchFigures& f) {
    std::string section = Section(words::kKindsChart.heading);
    if (f.failuresByKind.empty()) {
        return section + Paragraph(words::kLabel.noFailures);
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
    const std::string svg =
        ParetoChart({"kinds", words::kKindsChart.heading, words::kKindsChart.description},
                    {words::kKindsChart.xAxis, words::kKindsChart.yAxis}, words::kColumn.failures,
                    words::kLabel.runningShare, kinds, counts);
    return section + Figure(svg, Table("kinds-table",
                                       {{words::kColumn.kind},
                                        {words::kColumn.failures, true},
                                        {words::kColumn.share, true},
                                        {words::kColumn.cumulativeShare, true}},
                                       rows));
}

std::string DurationsSection(const BatchFigures& f) {
    std::string section = Section(words::kDurationsChart.heading);
    if (f.durations.empty()) {
        return section + Paragraph(words::kLabel.noDurations);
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
    const std::string svg = HistogramChart(
        {"durations", words::kDurationsChart.heading, words::kDurationsChart.description},
        {words::kDurationsChart.xAxis, words::kDurationsChart.yAxis},
        static_cast<double>(station::kDurationBucketSeconds), counts, minimum,
        words::kLabel.minimum + FormatNumber(minimum) + words::kLabel.seconds);
    return section + Figure(svg, Table("durations-table",
                                       {{words::kColumn.fromSeconds, true},
                                        {words::kColumn.toSeconds, true},
                                        {words::kBatch.attempts, true}},
                                       rows));
}

// Written straight onto the page a row at a time: on a large batch these lists run to tens of
// thousands of units, and a copy of them as cells or as a table of their own would hold the page
// several times over.
void AppendUnitsSection(std::string& page, std::string_view id, std::string_view heading,
                        const std::vector<UnitFigures>& units) {
    page += Section(heading);
    if (units.empty()) {
        page += Paragraph(words::kLabel.noUnits);
        return;
    }
    page += TableStart(id, {{words::kColumn.unit},
                            {words::kBatch.attempts, true},
                            {words::kBatch.programmed, true},
                            {words::kColumn.failures, true}});
    for (const UnitFigures& unit : units) {
        AppendRow(
            page,
            {{unit.unit}, Count(unit.attempts), Count(unit.programmed), Count(unit.failures)});
    }
    page += kTableEnd;
}

}  // namespace

std::string BatchReportHtml(const BatchFigures& figures, const BatchReportHeading& heading) {
    // Room for the unit lists' rows from the start, so that the page is not copied as it grows.
    constexpr std::size_t kRowBytes = 120;
    std::string page;
    page.reserve(64 * 1024 + (figures.givenUp.size() + figures.programmedAgain.size()) * kRowBytes);
    page += PageStart("en", words::kHeading.title, kPageCss);
    page += Element("h1", words::kHeading.title) + "\n" + HeadingTable(heading);
    if (figures.attempts == 0) {
        return page += "<p id=\"nothing-yet\">" + EscapeHtml(words::kHeading.nothingYet) +
                       "</p>\n" + PageEnd();
    }
    page += BatchSection(figures);
    page += HoursSection(figures);
    page += PlacesSection(figures.ports, true);
    page += PlacesSection(figures.stationFigures, false);
    page += KindsSection(figures);
    page += DurationsSection(figures);
    AppendUnitsSection(page, "given-up", words::kLabel.givenUp, figures.givenUp);
    AppendUnitsSection(page, "programmed-again", words::kLabel.programmedAgain,
                       figures.programmedAgain);
    return page += PageEnd();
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
    if (const WriteStatus written = WritePageFile(path, text); !written.ok()) {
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
