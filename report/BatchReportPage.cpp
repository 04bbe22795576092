/*
 * Builds the batch report as one HTML string and writes it to a file. BatchReportHtml appends, in
 * a fixed order, a heading table, the batch's key figures and one section per chart, where each
 * chart is an SVG paired with a table of the same numbers. The long unit lists are appended row by
 * row straight onto the page. Small helpers build escaped elements and tables from Cell values,
 * and every shown word passes through Tr from the constexpr word tables. WriteBatchReport reads
 * the figures first and renders and writes the page only after that succeeds, so a journal error
 * leaves no file written.
 */
#include "BatchReportPage.h"

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>

#include "AtomicFile.h"
#include "HtmlPage.h"
#include "JournalLocation.h"
#include "ProtocolMinimum.h"
#include "SvgChart.h"
#include "Texts.h"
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

// The page's words, marked for the catalogue and translated where they are shown; each part of
// the page has its own, in the order it uses them. A sentence with a value in it is one text with
// a place, where Polish may put the value elsewhere.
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
    const char *programmed, *failedAttempts, *runningShare, *yieldNote, *noFirstAttempt, *minimum,
        *noFailures, *noDurations, *givenUp, *programmedAgain, *noUnits;
};
// A chart's heading, which is also its title to a screen reader, what it shows, and its axes.
struct ChartWords {
    const char *heading, *description, *xAxis, *yAxis;
};

namespace words {
// Aggregate initialisation matches these texts to the struct's fields by position. A word inserted
// into a struct must be inserted at the same place here, or every later label shifts.
constexpr HeadingWords kHeading{
    TrNoop("Batch report"),
    TrNoop("Journal"),
    TrNoop("Made at (UTC)"),
    TrNoop("Attempts counted"),
    TrNoop("all"),
    TrNoop("started from %s"),
    TrNoop("started before %s"),
    TrNoop("at station %s"),
    TrNoop("Nothing yet: the journal has no attempts that these figures would count.")};
constexpr BatchWords kBatch{TrNoop("The batch"),
                            TrNoop("Checksums of the images sent"),
                            TrNoop("%s, \xE2\x80\xA6 (%s in all)"),
                            TrNoop("Units in the table"),
                            TrNoop("Units tried"),
                            TrNoop("Programmed"),
                            TrNoop("Failed for good"),
                            TrNoop("Left"),
                            TrNoop("not known (no units table given)"),
                            TrNoop("First attempt"),
                            TrNoop("Last attempt"),
                            TrNoop("Stations"),
                            TrNoop("Ports"),
                            TrNoop("Attempts"),
                            TrNoop("Interrupted attempts"),
                            TrNoop("none"),
                            TrNoop("(no name)")};
constexpr ColumnWords kColumn{TrNoop("Hour (UTC)"),
                              TrNoop("Failed attempts"),
                              TrNoop("Station"),
                              TrNoop("Port"),
                              TrNoop("Adapter serial"),
                              TrNoop("First attempts"),
                              TrNoop("Passed at first"),
                              TrNoop("First-pass yield"),
                              TrNoop("Failures"),
                              TrNoop("Kind"),
                              TrNoop("Share"),
                              TrNoop("Cumulative share"),
                              TrNoop("From (s)"),
                              TrNoop("To (s)"),
                              TrNoop("Unit")};
constexpr LabelWords kLabel{TrNoop("programmed"),
                            TrNoop("failed attempts"),
                            TrNoop("running share"),
                            TrNoop("%1$s %% (%2$s of %3$s), %4$s failed"),
                            TrNoop("no first attempt, %s failed"),
                            TrNoop("protocol minimum %s s"),
                            TrNoop("No attempt failed."),
                            TrNoop("No attempt programmed a unit."),
                            TrNoop("Units that failed for good"),
                            TrNoop("Units programmed more than once"),
                            TrNoop("None.")};
constexpr ChartWords kPerHourChart{
    TrNoop("Units programmed per hour"),
    TrNoop("Stacked columns, one per hour in which attempts finished: the units programmed (dark, "
           "solid) and the attempts that failed (light, dashed outline)."),
    TrNoop("hour the attempts finished (UTC)"), TrNoop("count")};
// Bar charts use only the x-axis words, so the fourth word is empty and PlacesSection never passes
// it to Tr.
constexpr ChartWords kPortChart{
    TrNoop("First-pass yield of each port"),
    TrNoop("Horizontal bars, worst first: the share of the units whose first attempt was made "
           "there that it programmed, with the failures there."),
    TrNoop("first-pass yield (%)"), ""};
constexpr ChartWords kStationChart{
    TrNoop("First-pass yield of each station"),
    TrNoop("Horizontal bars, worst first: the share of the units whose first attempt was made "
           "there that it programmed, with the failures there."),
    TrNoop("first-pass yield (%)"), ""};
constexpr ChartWords kKindsChart{
    TrNoop("Failures by kind"),
    TrNoop("Columns of the failures of each kind, most frequent first, as the journal names them, "
           "with the running share of all failures as a line on the right axis."),
    TrNoop("kind of failure"), TrNoop("Failures")};
constexpr ChartWords kDurationsChart{
    TrNoop("Time of a programmed unit"),
    TrNoop("Histogram of the time from start to end of each attempt that programmed its unit, in "
           "buckets of five seconds, with the least time the protocol allows marked by a dashed "
           "vertical line."),
    TrNoop("seconds from start to end"), TrNoop("programmed attempts")};
}  // namespace words

// A moment the journal stamped ("2026-12-01T10:00:00Z") as the reader's language writes it. The
// English page keeps the journal's own form, which readers compare with the JSON figures; a text
// that is no such moment is shown as it is.
std::string StampText(const std::string& stamp) {
    // An empty language means the English page, which skips parsing and keeps the stamp verbatim.
    // In any other language, a stamp that does not parse also comes back unchanged.
    const std::optional<std::chrono::sys_seconds> time =
        TextLanguage().empty() ? std::nullopt : station::ParseUtcText(stamp);
    if (!time) {
        return stamp;
    }
    std::tm at{};
    // The stamp goes through time_t into broken-down UTC fields, so that DateTimeText can lay it
    // out by the language's rules.
    station::UtcTime(std::chrono::system_clock::to_time_t(*time), at);
    return DateTimeText(at);
}

// Only the content is escaped and the tag is inserted raw, so callers pass fixed tag names.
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

// A share in 0..1 is shown as a percent: 0.875 becomes NumberText(87.5) followed by " %". A
// missing share shows a fixed placeholder character, still flagged as a number so that it aligns
// right.
Cell Percent(std::optional<double> share) {
    return share ? Cell{NumberText(*share * 100) + " %", true} : Cell{"\xE2\x80\x94", true};
}

// With no headings, as for the batch table, the thead is left out entirely. The tbody is opened in
// every case and must be closed by kTableEnd.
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
    // The end is appended to the local string, and the finished table is returned.
    return table += kTableEnd;
}

// A chart and, below it, the table of its numbers.
std::string Figure(const std::string& svg, const std::string& table) {
    return "<figure>\n" + svg + "</figure>\n" + table;
}

// An empty item, such as a station or port with no name, is shown as the no-name word, so its
// place in the list stays visible. An empty list as a whole gives the none word.
std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") +
                (item.empty() ? std::string(Tr(words::kBatch.noName)) : item);
    }
    return text.empty() ? Tr(words::kBatch.none) : text;
}

std::string StampOrNone(const std::string& stamp) {
    return stamp.empty() ? Tr(words::kBatch.none) : StampText(stamp);
}

// Each filter bound that is set adds one translated phrase. With none set, the page says the
// figures cover all attempts.
std::string Covered(const station::ReportFilter& filter) {
    std::vector<std::string> parts;
    if (!filter.from.empty()) {
        parts.push_back(Format(Tr(words::kHeading.from), filter.from));
    }
    if (!filter.to.empty()) {
        parts.push_back(Format(Tr(words::kHeading.to), filter.to));
    }
    if (!filter.station.empty()) {
        parts.push_back(Format(Tr(words::kHeading.atStation), filter.station));
    }
    return parts.empty() ? Tr(words::kHeading.all) : Joined(parts);
}

// Station "A", port "P1" and serial "123" give "A: P1 (123)". An empty station or serial drops its
// part.
std::string PortLabel(const PlaceFigures& port) {
    std::string label = port.station.empty() ? port.name : port.station + ": " + port.name;
    return port.adapterSerial.empty() ? label : label + " (" + port.adapterSerial + ")";
}

std::string HeadingTable(const BatchReportHeading& heading) {
    return Table(
        "report-source",
        {{Tr(words::kHeading.journal)}, {Tr(words::kHeading.madeAt)}, {Tr(words::kHeading.covers)}},
        {{{heading.journal}, {StampText(heading.madeAt)}, {Covered(heading.filter)}}});
}

// Each unit's own fields give its image a checksum of its own: past a few, their number says more
// than the list, which on a large batch would fill pages.
std::string Checksums(const std::vector<std::string>& checksums) {
    constexpr std::size_t kListed = 8;
    // With ten checksums, the first eight are joined and the count 10 follows them. With eight or
    // fewer, all of them are listed.
    if (checksums.size() <= kListed) {
        return Joined(checksums);
    }
    return Format(Tr(words::kBatch.inAll), Joined({checksums.begin(), checksums.begin() + kListed}),
                  checksums.size());
}

std::string BatchSection(const BatchFigures& f) {
    std::vector<std::string> ports;
    for (const PlaceFigures& port : f.ports) {
        ports.push_back(PortLabel(port));
    }
    // An optional count is absent when no units table was given, and that case shows a sentence
    // instead of a number.
    const auto known = [](const std::optional<std::size_t>& count) {
        return count ? Count(*count) : Cell{Tr(words::kBatch.notKnown)};
    };
    std::vector<std::vector<Cell>> rows = {
        {{Tr(words::kBatch.checksums)}, {Checksums(f.checksums)}},
        {{Tr(words::kBatch.inTable)}, known(f.inTable)},
        {{Tr(words::kBatch.units)}, Count(f.units)},
        {{Tr(words::kBatch.programmed)}, Count(f.programmed)},
        {{Tr(words::kBatch.failedForGood)}, Count(f.failedForGood)},
        {{Tr(words::kBatch.left)}, known(f.left)},
        {{Tr(words::kBatch.firstAttempt)}, {StampOrNone(f.firstAttempt)}},
        {{Tr(words::kBatch.lastAttempt)}, {StampOrNone(f.lastAttempt)}},
        {{Tr(words::kBatch.stations)}, {Joined(f.stations)}},
        {{Tr(words::kBatch.ports)}, {Joined(ports)}},
        {{Tr(words::kBatch.attempts)}, Count(f.attempts)},
        {{Tr(words::kBatch.interrupted)}, Count(f.interrupted)},
    };
    // The batch table reads as names and values, so its values are left-aligned even when they are
    // counts. This overrides the number flag that Count set.
    for (std::vector<Cell>& row : rows) {
        row[1].number = false;
    }
    return Section(Tr(words::kBatch.heading)) + Table("batch", {}, rows);
}

// An hour's label: its time, with the date where a day begins and on the first.
std::string HourLabel(const std::string& hour, bool first) {
    // The hour text must follow the journal's stamp layout, with the month at 5, the day at 8 and
    // HH:MM at 11. An hour ending T10:00:00Z gives "10:00".
    const std::string time = hour.substr(11, 5);
    // The first label and each midnight carry the month and day, so the axis shows where days
    // change. Every other hour shows only HH:MM.
    if (!first && time != "00:00") {
        return time;
    }
    // TRANSLATORS: an hour's day on a chart's axis: the month's number, then the day's.
    return Format(TrContext("day of an hour", "%s-%s"), hour.substr(5, 2), hour.substr(8, 2)) +
           " " + time;
}

std::string HoursSection(const BatchFigures& f) {
    std::vector<std::string> labels;
    ChartSeries programmed{Tr(words::kLabel.programmed), {}};
    ChartSeries failed{Tr(words::kLabel.failedAttempts), {}};
    std::vector<std::vector<Cell>> rows;
    for (const station::HourFigures& hour : f.hours) {
        // labels.empty() is true only on the first pass, which marks the first hour.
        labels.push_back(HourLabel(hour.hour, labels.empty()));
        programmed.values.push_back(static_cast<double>(hour.programmed));
        failed.values.push_back(static_cast<double>(hour.failed));
        rows.push_back({{StampText(hour.hour)}, Count(hour.programmed), Count(hour.failed)});
    }
    // Programmed and failed are stacked for each hour, in that series order, over the same labels.
    const std::string svg = StackedColumnChart(
        {"per-hour", Tr(words::kPerHourChart.heading), Tr(words::kPerHourChart.description)},
        {Tr(words::kPerHourChart.xAxis), Tr(words::kPerHourChart.yAxis)}, labels,
        {programmed, failed});
    return Section(Tr(words::kPerHourChart.heading)) +
           Figure(svg, Table("per-hour-table",
                             {{Tr(words::kColumn.hour)},
                              {Tr(words::kBatch.programmed), true},
                              {Tr(words::kColumn.failedAttempts), true}},
                             rows));
}

std::string PlaceNote(const PlaceFigures& place) {
    // A place with no first attempt has no yield, so its note gives only its failures.
    const std::optional<double> yield = place.FirstPassYield();
    if (!yield) {
        return Format(Tr(words::kLabel.noFirstAttempt), place.failures);
    }
    return Format(Tr(words::kLabel.yieldNote), NumberText(*yield * 100), place.firstPassed,
                  place.firstAttempts, place.failures);
}

// The yield of each port or station as bars, worst first as the figures list them.
std::string PlacesSection(const std::vector<PlaceFigures>& places, bool ports) {
    const std::string id = ports ? "ports" : "stations";
    const ChartWords& chart = ports ? words::kPortChart : words::kStationChart;
    std::vector<ChartBar> bars;
    std::vector<std::vector<Cell>> rows;
    for (const PlaceFigures& place : places) {
        const std::optional<double> yield = place.FirstPassYield();
        // Bar values are percentages (yield times 100) to match the chart's maximum of 100. A
        // place without a yield gets no value rather than a zero bar.
        bars.push_back({ports ? PortLabel(place)
                              : (place.name.empty() ? Tr(words::kBatch.noName) : place.name),
                        yield ? std::optional<double>(*yield * 100) : std::nullopt,
                        PlaceNote(place)});
        // For ports, the first column is the station and the port's name follows. For stations,
        // the first column is the name itself. Unlike the chart, the table cells keep empty names
        // empty.
        std::vector<Cell> row{{ports ? place.station : place.name}};
        if (ports) {
            row.push_back({place.name});
            row.push_back({place.adapterSerial});
        }
        // The five number cells here must match, one for one and in order, the five number
        // headings built below.
        for (Cell cell : {Count(place.attempts), Count(place.firstAttempts),
                          Count(place.firstPassed), Percent(yield), Count(place.failures)}) {
            row.push_back(std::move(cell));
        }
        rows.push_back(std::move(row));
    }
    std::vector<Cell> headings{{Tr(words::kColumn.station)}};
    if (ports) {
        headings.push_back({Tr(words::kColumn.port)});
        headings.push_back({Tr(words::kColumn.adapterSerial)});
    }
    // The heading order must follow the row cells built above: station, then port and adapter for
    // ports, then the five numbers.
    for (const char* number :
         {words::kBatch.attempts, words::kColumn.firstAttempts, words::kColumn.firstPassed,
          words::kColumn.firstPassYield, words::kColumn.failures}) {
        headings.push_back({Tr(number), true});
    }
    const std::string svg = HorizontalBarChart({id, Tr(chart.heading), Tr(chart.description)},
                                               Tr(chart.xAxis), 100, bars);
    return Section(Tr(chart.heading)) + Figure(svg, Table(id + "-table", headings, rows));
}

std::string KindsSection(const BatchFigures& f) {
    std::string section = Section(Tr(words::kKindsChart.heading));
    if (f.failuresByKind.empty()) {
        return section + Paragraph(Tr(words::kLabel.noFailures));
    }
    // Every share divides by the total, so it is summed before the rows are built. Counts 6, 3 and
    // 1 give shares of 60, 30 and 10 % and cumulative shares of 60, 90 and 100 %.
    std::size_t total = 0;
    for (const auto& [kind, count] : f.failuresByKind) {
        total += count;
    }
    std::vector<std::string> kinds;
    std::vector<double> counts;
    std::vector<std::vector<Cell>> rows;
    std::size_t running = 0;
    for (const auto& [kind, count] : f.failuresByKind) {
        // Kinds keep the map's order, and the chart, the table and the running share all follow
        // that same order.
        kinds.emplace_back(station::UnitOutcomeName(kind));
        counts.push_back(static_cast<double>(count));
        running += count;
        rows.push_back({{kinds.back()},
                        Count(count),
                        Percent(static_cast<double>(count) / static_cast<double>(total)),
                        Percent(static_cast<double>(running) / static_cast<double>(total))});
    }
    const std::string svg =
        ParetoChart({"kinds", Tr(words::kKindsChart.heading), Tr(words::kKindsChart.description)},
                    {Tr(words::kKindsChart.xAxis), Tr(words::kKindsChart.yAxis)},
                    Tr(words::kColumn.failures), Tr(words::kLabel.runningShare), kinds, counts);
    return section + Figure(svg, Table("kinds-table",
                                       {{Tr(words::kColumn.kind)},
                                        {Tr(words::kColumn.failures), true},
                                        {Tr(words::kColumn.share), true},
                                        {Tr(words::kColumn.cumulativeShare), true}},
                                       rows));
}

std::string DurationsSection(const BatchFigures& f) {
    std::string section = Section(Tr(words::kDurationsChart.heading));
    if (f.durations.empty()) {
        return section + Paragraph(Tr(words::kLabel.noDurations));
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
    // The millisecond minimum is converted to seconds, which is the histogram's x-axis unit, to
    // place the dashed marker.
    const double minimum = UnitMinimumMs() / 1000;
    const std::string svg = HistogramChart(
        {"durations", Tr(words::kDurationsChart.heading), Tr(words::kDurationsChart.description)},
        {Tr(words::kDurationsChart.xAxis), Tr(words::kDurationsChart.yAxis)},
        static_cast<double>(station::kDurationBucketSeconds), counts, minimum,
        Format(Tr(words::kLabel.minimum), NumberText(minimum)));
    return section + Figure(svg, Table("durations-table",
                                       {{Tr(words::kColumn.fromSeconds), true},
                                        {Tr(words::kColumn.toSeconds), true},
                                        {Tr(words::kBatch.attempts), true}},
                                       rows));
}

// Written straight onto the page a row at a time: on a large batch these lists run to tens of
// thousands of units, and a copy of them as cells or as a table of their own would hold the page
// several times over.
void AppendUnitsSection(std::string& page, std::string_view id, std::string_view heading,
                        const std::vector<UnitFigures>& units) {
    page += Section(heading);
    if (units.empty()) {
        page += Paragraph(Tr(words::kLabel.noUnits));
        return;
    }
    // The rows between TableStart and kTableEnd are appended straight onto page, so kTableEnd must
    // follow them.
    page += TableStart(id, {{Tr(words::kColumn.unit)},
                            {Tr(words::kBatch.attempts), true},
                            {Tr(words::kBatch.programmed), true},
                            {Tr(words::kColumn.failures), true}});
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
    // The reserve is 64 KiB for the fixed sections plus 120 bytes per unit row. 1000 units given
    // up and 500 programmed again reserve 65536 + 180000 bytes.
    page.reserve(64 * 1024 + (figures.givenUp.size() + figures.programmedAgain.size()) * kRowBytes);
    const std::string language = TextLanguage();
    // An empty language stands for English, so the page's language is given as "en".
    page += PageStart(language.empty() ? "en" : language, Tr(words::kHeading.title), kPageCss);
    page += Element("h1", Tr(words::kHeading.title)) + "\n" + HeadingTable(heading);
    // With no attempts, every section would be empty, so the page stops after the heading with one
    // paragraph whose id marks this case.
    if (figures.attempts == 0) {
        return page += "<p id=\"nothing-yet\">" + EscapeHtml(Tr(words::kHeading.nothingYet)) +
                       "</p>\n" + PageEnd();
    }
    page += BatchSection(figures);
    page += HoursSection(figures);
    page += PlacesSection(figures.ports, true);
    page += PlacesSection(figures.stationFigures, false);
    page += KindsSection(figures);
    page += DurationsSection(figures);
    AppendUnitsSection(page, "given-up", Tr(words::kLabel.givenUp), figures.givenUp);
    AppendUnitsSection(page, "programmed-again", Tr(words::kLabel.programmedAgain),
                       figures.programmedAgain);
    return page += PageEnd();
}

ReportStatus ReadReportFigures(const std::string& location, const station::ReportFilter& filter,
                               const std::vector<station::UnitRow>* table,
                               station::BatchFigures& figures) {
    std::unique_ptr<station::Journal> journal;
    // If opening fails, reading is skipped and the open's status carries the reason. Either
    // failure becomes one Journal error that names the journal in its shown form.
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
    // A failed atomic write is reported with the path as UTF-8 and the writer's own reason.
    if (const WriteStatus written = WritePageFile(path, text); !written.ok()) {
        return {ReportError::Write,
                Format(Tr("%s: cannot save: %s"), Utf8FromPath(path), written.reason())};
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
    // The heading records the journal as shown, the current UTC time as when the report was made,
    // and the same filter the figures were read with.
    return WriteReportFile(path, BatchReportHtml(figures, {station::ShownJournalLocation(location),
                                                           station::UtcNow(), filter}));
}

}  // namespace telikon::report
