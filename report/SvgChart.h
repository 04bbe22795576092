#pragma once

// Charts drawn as inline SVG by the program itself, for pages that must stand alone: no script,
// no reference to anything outside the chart. Each chart is an image to screen readers with its
// title and description, every label is real text, and its series differ in lightness and in
// stroke, so a grey print still tells them apart. The viewBox is 680 wide: 180 mm on A4.

#include <optional>
#include <string>
#include <vector>

namespace telikon::report {

// What a chart is to a reader who cannot see it. `id` makes the chart's own ids unique on the
// page.
struct ChartText {
    std::string id;
    std::string title;
    std::string description;
};

struct ChartAxes {
    std::string x;
    std::string y;
};

// One series of a column chart: its name in the legend and a value per column.
struct ChartSeries {
    std::string name;
    std::vector<double> values;
};

// Columns, one per category, the series stacked bottom up (at most two series).
std::string StackedColumnChart(const ChartText& text, const ChartAxes& axes,
                               const std::vector<std::string>& categories,
                               const std::vector<ChartSeries>& series);

// A horizontal bar per row on a common scale from 0 to `maximum`; a row without a value shows
// only its note. `note` is written after the bar.
struct ChartBar {
    std::string label;
    std::optional<double> value;
    std::string note;
};
std::string HorizontalBarChart(const ChartText& text, const std::string& axis, double maximum,
                               const std::vector<ChartBar>& bars);

// Counts in the order given (most frequent first) as columns, with the running share of the
// total as a line on a second axis from 0 to 100 %.
std::string ParetoChart(const ChartText& text, const ChartAxes& axes, const std::string& barName,
                        const std::string& lineName, const std::vector<std::string>& categories,
                        const std::vector<double>& counts);

// Counts in buckets of `bucketWidth` from 0, labelled at their edges, with a vertical line at
// `marker` on the same scale, named by `markerLabel`.
std::string HistogramChart(const ChartText& text, const ChartAxes& axes, double bucketWidth,
                           const std::vector<double>& counts, double marker,
                           const std::string& markerLabel);

// `value` as the charts and their tables write it: whole numbers bare, others with `decimals`
// digits, always with a point whatever the process's locale.
std::string FormatNumber(double value, int decimals = 1);

// `value` as a reader sees it on a page: like FormatNumber, but with the decimal sign of the
// user's language. Not for the SVG's own numbers (coordinates), which are always written with a
// point.
std::string NumberText(double value, int decimals = 1);

}  // namespace telikon::report
