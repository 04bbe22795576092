/*
 * Draws the reports' charts as inline SVG: stacked columns, horizontal bars, a Pareto chart of
 * columns under a cumulative percentage line, and a histogram with a marker line. Each public
 * function lays out a Plot area and picks a Scale from the data's largest value. It then opens an
 * svg with a title and description for screen readers, appends axes, bars, legend and labels built
 * by the small string helpers, and closes it. Coordinates pass through N, and text through
 * EscapeHtml. Text widths are estimated from a character count times a fixed advance, and that
 * estimate decides where labels are shortened, turned or thinned.
 */
#include "SvgChart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>

#include "HtmlPage.h"
#include "Texts.h"

namespace telikon::report {

namespace {

// Every chart is this wide, in both the viewBox and pixels; only the height depends on the data.
constexpr double kWidth = 680;
constexpr double kCharWidth = 6.9;  // a character's average advance at the charts' 11 px
// The legend's text baseline; its swatches and line markers are placed relative to it.
constexpr double kLegendY = 14;

// The first series dark and solid, the second light with a dashed dark outline: apart in colour,
// in grey and to an eye that tells neither.
struct SeriesLook {
    std::string_view fill;
    std::string_view stroke;
    std::string_view dash;
};
// Index 0 is used for single-series bars and histograms, and index 1 for the Pareto columns.
constexpr std::array<SeriesLook, 2> kLooks{
    {{"#1f3f66", "#1f3f66", ""}, {"#f2c14e", "#6b4a00", "4 2"}}};
constexpr std::string_view kInk = "#111";
constexpr std::string_view kGrid = "#d4d4d4";

// Coordinates print without a decimal point when whole and with one decimal otherwise: 34 gives
// "34", 12.34 gives "12.3".
std::string N(double value) {
    return FormatNumber(value, 1);
}

// `attributes` is appended straight after a closing quote, so it must begin with a space, as every
// caller's does. The same holds for Line.
std::string Text(double x, double y, std::string_view content, std::string_view attributes = {}) {
    return "<text x=\"" + N(x) + "\" y=\"" + N(y) + "\"" + std::string(attributes) + ">" +
           EscapeHtml(content) + "</text>\n";
}

std::string Line(double x1, double y1, double x2, double y2, std::string_view stroke,
                 std::string_view attributes = {}) {
    return "<line x1=\"" + N(x1) + "\" y1=\"" + N(y1) + "\" x2=\"" + N(x2) + "\" y2=\"" + N(y2) +
           "\" stroke=\"" + std::string(stroke) + "\"" + std::string(attributes) + "/>\n";
}

// A bar of a series, with what it stands for as its tooltip.
std::string Bar(double x, double y, double width, double height, const SeriesLook& look,
                std::string_view tooltip) {
    std::string bar = "<rect x=\"" + N(x) + "\" y=\"" + N(y) + "\" width=\"" + N(width) +
                      "\" height=\"" + N(height) + "\" fill=\"" + std::string(look.fill) +
                      "\" stroke=\"" + std::string(look.stroke) + "\" stroke-width=\"1.2\"";
    // Only a look with a dash pattern gets stroke-dasharray, so solid looks carry no such
    // attribute.
    if (!look.dash.empty()) {
        bar += " stroke-dasharray=\"" + std::string(look.dash) + "\"";
    }
    // A title child of the rect is what a browser shows as the bar's tooltip.
    return bar + "><title>" + EscapeHtml(tooltip) + "</title></rect>\n";
}

// The id forms two element ids, "-title" and "-desc", which aria-labelledby names, so each chart
// on a page needs its own id. Width and height equal the viewBox, so one unit is one pixel at full
// size, and the shared CSS scales it down on narrow pages.
std::string Open(const ChartText& text, double height) {
    const std::string id = EscapeHtml(text.id);
    return "<svg viewBox=\"0 0 " + N(kWidth) + " " + N(height) + "\" width=\"" + N(kWidth) +
           "\" height=\"" + N(height) + "\" role=\"img\" aria-labelledby=\"" + id + "-title " + id +
           "-desc\" font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"11\">\n<title "
           "id=\"" +
           id + "-title\">" + EscapeHtml(text.title) + "</title>\n<desc id=\"" + id + "-desc\">" +
           EscapeHtml(text.description) + "</desc>\n";
}

std::string Close() {
    return "</svg>\n";
}

// A legend entry: a swatch as the series is drawn, or a line with a point for a line series.
struct LegendEntry {
    std::string name;
    const SeriesLook* look;  // nothing: the line
};

// Entries run left to right from `x`, each advancing by 19 for the swatch, the name's estimated
// width and an 18 gap. For example, "Udane" advances 19 + 5 × 6.9 + 18 = 71.5.
std::string Legend(const std::vector<LegendEntry>& entries, double x) {
    std::string legend;
    for (const LegendEntry& entry : entries) {
        if (entry.look) {
            // A 14 × 10 swatch whose bottom sits one unit above the baseline, drawn as the series'
            // bars are.
            legend += Bar(x, kLegendY - 9, 14, 10, *entry.look, entry.name);
        } else {
            // A line series shows a 14-wide stroke with a hollow point at its middle, matching the
            // Pareto line's marks.
            legend += Line(x, kLegendY - 4, x + 14, kLegendY - 4, kInk, " stroke-width=\"2\"");
            legend += "<circle cx=\"" + N(x + 7) + "\" cy=\"" + N(kLegendY - 4) +
                      "\" r=\"3\" fill=\"#fff\" stroke=\"#111\" stroke-width=\"1.5\"/>\n";
        }
        legend += Text(x + 19, kLegendY, entry.name);
        x += 19 + static_cast<double>(entry.name.size()) * kCharWidth + 18;
    }
    return legend;
}

// The value axis's ticks: a step of 1, 2 or 5 times a power of ten giving at most five steps,
// whole numbers only, since the charts count attempts and units.
struct Scale {
    double top = 1;
    double step = 1;
};

// Example: a maximum of 37 gives raw 7.4 and magnitude 1; none of 1, 2 or 5 reaches 7.4, so the
// step is 10 and the top is 40. A maximum of 12 gives step 5 and top 15. For 40 exactly, the 1e-9
// keeps the top at 40 rather than 50.
Scale NiceScale(double maximum) {
    // Written as a negation so that NaN, as well as zero and negative maxima, falls back to the
    // 0–1 scale.
    if (!(maximum > 0)) {
        return {};
    }
    const double raw = maximum / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // This value is kept when raw lies above 5 times the magnitude, for example 7.4 against 1.
    double step = 10 * magnitude;
    for (double multiple : {1.0, 2.0, 5.0}) {
        if (multiple * magnitude >= raw) {
            step = multiple * magnitude;
            break;
        }
    }
    // Below a maximum of 5 the fractional steps are raised to 1, so ticks stay whole. For example,
    // a maximum of 3 gives step 1 and top 3.
    step = std::max(step, 1.0);
    return {std::ceil(maximum / step - 1e-9) * step, step};
}

// Where a chart draws, in the viewBox's units.
struct Plot {
    double left;
    double top;
    double width;
    double height;
    double Bottom() const { return top + height; }
    double Right() const { return left + width; }
    // SVG's y grows downward, so 0 maps to Bottom and scale.top maps to the plot's top.
    double Y(double value, const Scale& scale) const {
        return Bottom() - value / scale.top * height;
    }
};

// A vertical value axis at the plot's left (with grid lines) or right, its title turned along it.
std::string ValueAxis(const Plot& plot, const Scale& scale, const std::string& title, bool right,
                      std::string_view suffix = {}) {
    const double x = right ? plot.Right() : plot.left;
    // The sign that sends ticks and tick labels away from the plot on either side.
    const double outward = right ? 1 : -1;
    std::string axis = Line(x, plot.top, x, plot.Bottom(), kInk);
    const std::string anchor = right ? " text-anchor=\"start\"" : " text-anchor=\"end\"";
    // The tolerance keeps the top tick despite rounding in the repeated additions. Grid lines are
    // drawn only for a left axis and not at zero, where the category axis line lies.
    for (double value = 0; value <= scale.top + 1e-9; value += scale.step) {
        const double y = plot.Y(value, scale);
        if (!right && value > 0) {
            axis += Line(plot.left, y, plot.Right(), y, kGrid);
        }
        axis += Line(x, y, x + 4 * outward, y, kInk);
        // A y offset of 4 centres the 11 px numbers on their tick.
        axis += Text(x + 7 * outward, y + 4, NumberText(value) + std::string(suffix), anchor);
    }
    // The title sits near the svg's outer edge and is turned about its own anchor: -90 reads
    // upward on the left and 90 reads downward on the right.
    const double titleX = right ? kWidth - 8 : 14;
    const double titleY = plot.top + plot.height / 2;
    axis += Text(titleX, titleY, title,
                 " text-anchor=\"middle\" transform=\"rotate(" + std::string(right ? "90" : "-90") +
                     " " + N(titleX) + " " + N(titleY) + ")\"");
    return axis;
}

// Bytes of the form 10xxxxxx are skipped, so each UTF-8 character counts once. For example, "Zał"
// has 4 bytes and 3 characters, giving 20.7.
double TextWidth(std::string_view text) {
    // Continuation bytes of UTF-8 take no room of their own.
    const auto characters =
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; });
    return static_cast<double>(characters) * kCharWidth;
}

// `text` cut to `width` at a character's boundary, with an ellipsis where cut.
std::string Shortened(const std::string& text, double width) {
    if (TextWidth(text) <= width) {
        return text;
    }
    std::string cut;
    for (char c : text) {
        // Stops before a character's first byte once the text so far plus room for two characters,
        // the next one and the ellipsis, would pass `width`. Continuation bytes are always
        // appended, so no character is split.
        if ((c & 0xC0) != 0x80 && TextWidth(cut) + 2 * kCharWidth > width) {
            break;
        }
        cut += c;
    }
    return cut + "\xE2\x80\xA6";
}

// How category labels fit under their columns: level when they do; otherwise every one turned
// (where each names something of its own) or only every n-th (where they run on, as hours do).
enum class Crowded { Turn, Thin };
constexpr double kTurnDegrees = 35;

// The vertical room the labels take below the axis. Level or thinned labels take 16. Turned labels
// take the widest one's drop at 35° plus 18: a widest label of 100 gives 57.4 + 18 = 75.4. It
// applies the same widest + 6 <= band test as CategoryAxis, so the height reserved matches what is
// drawn.
double LabelDepth(const std::vector<std::string>& labels, double band, Crowded crowded) {
    double widest = 0;
    for (const std::string& label : labels) {
        widest = std::max(widest, TextWidth(label));
    }
    if (crowded == Crowded::Thin || widest + 6 <= band) {
        return 16;
    }
    return widest * std::sin(kTurnDegrees * std::numbers::pi / 180) + 18;
}

// The labels under a row of columns, centred on each column (`atEdges`: on the edges between
// them, one more label than columns), and the axis's title below them.
std::string CategoryAxis(const Plot& plot, const std::vector<std::string>& labels, double band,
                         bool atEdges, Crowded crowded, const std::string& title) {
    std::string axis = Line(plot.left, plot.Bottom(), plot.Right(), plot.Bottom(), kInk);
    double widest = 0;
    for (const std::string& label : labels) {
        widest = std::max(widest, TextWidth(label));
    }
    // A label stays level when the widest one, plus 6 of spacing, fits a column's band.
    const bool level = widest + 6 <= band;
    // When thinned, every n-th label is kept, with n being how many bands the widest label spans.
    // For example, width 13.8 in a 10-unit band gives n = ceil(19.8 / 10) = 2. The floor of 1
    // guards a zero band.
    const std::size_t every =
        level || crowded == Crowded::Turn
            ? 1
            : static_cast<std::size_t>(std::ceil((widest + 6) / std::max(band, 1.0)));
    const double y = plot.Bottom() + 14;
    for (std::size_t i = 0; i < labels.size(); i += every) {
        // At edges, label i falls at band × i, so the last of count + 1 labels lands on the plot's
        // right edge.
        const double x = plot.left + band * static_cast<double>(i) + (atEdges ? 0 : band / 2);
        axis += Line(x, plot.Bottom(), x, plot.Bottom() + 4, kInk);
        if (level || crowded == Crowded::Thin) {
            axis += Text(x, y, labels[i], " text-anchor=\"middle\"");
        } else {
            // A turned label is anchored at its end and rotated about a point just above its
            // baseline, so it ends under its tick and rises to the left.
            axis += Text(x, y, labels[i],
                         " text-anchor=\"end\" transform=\"rotate(-" + N(kTurnDegrees) + " " +
                             N(x) + " " + N(y - 4) + ")\"");
        }
    }
    const double depth = LabelDepth(labels, band, crowded);
    // The axis title goes below the deepest label, whatever way the labels were drawn.
    axis += Text(plot.left + plot.width / 2, plot.Bottom() + depth + 16, title,
                 " text-anchor=\"middle\"");
    return axis;
}

// The plot's top leaves room above for the legend row at kLegendY.
constexpr double kColumnsTop = 34;
constexpr double kColumnsHeight = 200;
// Room at the left for the tick numbers and for the rotated axis title drawn at x 14.
constexpr double kAxisLeft = 62;

// `rightMargin` is 16 for charts with one value axis, and kAxisLeft for the Pareto chart, whose
// percentage axis needs the same room as the left one.
Plot ColumnPlot(double rightMargin) {
    return {kAxisLeft, kColumnsTop, kWidth - kAxisLeft - rightMargin, kColumnsHeight};
}

// For example, with level labels the height is 234 + 16 + 26 = 276, the 26 holding the axis
// title's line.
double ColumnChartHeight(const Plot& plot, const std::vector<std::string>& labels, double band,
                         Crowded crowded) {
    return plot.Bottom() + LabelDepth(labels, band, crowded) + 26;
}

// No categories counts as one, so the band never divides by zero.
double Band(const Plot& plot, std::size_t count) {
    return plot.width / static_cast<double>(std::max<std::size_t>(count, 1));
}

}  // namespace

// Values within 1e-9 of a whole number print as integers, ignoring `decimals`; others print fixed
// with `decimals` places. For example, 12.0000000001 gives "12" and 12.34 with one decimal gives
// "12.3". If to_chars fails, the result is empty.
std::string FormatNumber(double value, int decimals) {
    std::array<char, 64> text{};
    const double rounded = std::round(value);
    const bool whole = std::fabs(value - rounded) < 1e-9;
    const auto [end, error] = whole ? std::to_chars(text.data(), text.data() + text.size(),
                                                    static_cast<long long>(rounded))
                                    : std::to_chars(text.data(), text.data() + text.size(), value,
                                                    std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(text.data(), end) : std::string();
}

std::string NumberText(double value, int decimals) {
    const bool whole = std::fabs(value - std::round(value)) < 1e-9;
    // Only values that are not whole go to DecimalText. Whole values print as plain integers.
    return whole ? FormatNumber(value, decimals) : DecimalText(value, decimals);
}

// Every series must hold a value for each category: values.at throws std::out_of_range otherwise.
// The highest column's sum sets the scale.
std::string StackedColumnChart(const ChartText& text, const ChartAxes& axes,
                               const std::vector<std::string>& categories,
                               const std::vector<ChartSeries>& series) {
    const Plot plot = ColumnPlot(16);
    const double band = Band(plot, categories.size());
    double highest = 0;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        double sum = 0;
        for (const ChartSeries& s : series) {
            sum += s.values.at(i);
        }
        highest = std::max(highest, sum);
    }
    const Scale scale = NiceScale(highest);
    std::string svg = Open(text, ColumnChartHeight(plot, categories, band, Crowded::Thin));
    std::vector<LegendEntry> legend;
    // There are only two looks, so at most two series get a legend entry, and the bar loop below
    // stops at the same bound.
    for (std::size_t s = 0; s < series.size() && s < kLooks.size(); ++s) {
        legend.push_back({series[s].name, &kLooks[s]});
    }
    svg += Legend(legend, plot.left);
    svg += ValueAxis(plot, scale, axes.y, false);
    // The gap is 20% of the band, capped at 6, and split across the band's two sides. For example,
    // a band of 60 gives a bar 54 wide starting 3 in.
    const double gap = std::min(band * 0.2, 6.0);
    for (std::size_t i = 0; i < categories.size(); ++i) {
        double below = 0;
        for (std::size_t s = 0; s < series.size() && s < kLooks.size(); ++s) {
            const double value = series[s].values[i];
            // A value that is not positive draws no segment, but the running base still moves by
            // it.
            if (value > 0) {
                // Each segment spans from the series below it up to their sum, so its height is
                // Y(below) − Y(below + value).
                const double top = plot.Y(below + value, scale);
                svg += Bar(plot.left + band * static_cast<double>(i) + gap / 2, top, band - gap,
                           plot.Y(below, scale) - top, kLooks[s],
                           categories[i] + ": " + NumberText(value) + " " + series[s].name);
            }
            below += value;
        }
    }
    svg += CategoryAxis(plot, categories, band, false, Crowded::Thin, axes.x);
    return svg + Close();
}

std::string HorizontalBarChart(const ChartText& text, const std::string& axis, double maximum,
                               const std::vector<ChartBar>& bars) {
    // Each bar takes a 22-unit row, and 170 units are kept right of the plot for the note text.
    constexpr double kRow = 22;
    constexpr double kNoteRoom = 170;
    double widest = 0;
    for (const ChartBar& bar : bars) {
        widest = std::max(widest, TextWidth(bar.label));
    }
    // The label column fits the widest label, up to 220. For example, a widest label of 150 leaves
    // a plot 680 − 162 − 170 = 348 wide.
    const double labelWidth = std::min(widest, 220.0);
    const double labelRoom = labelWidth + 12;
    const Plot plot{labelRoom, 10, kWidth - labelRoom - kNoteRoom,
                    kRow * static_cast<double>(bars.size())};
    const Scale scale = NiceScale(maximum);
    std::string svg = Open(text, plot.Bottom() + 48);
    // Vertical grid lines at each tick, with the zero line drawn in ink as the axis.
    for (double value = 0; value <= scale.top + 1e-9; value += scale.step) {
        const double x = plot.left + value / scale.top * plot.width;
        svg += Line(x, plot.top, x, plot.Bottom(), value > 0 ? kGrid : kInk);
        svg += Line(x, plot.Bottom(), x, plot.Bottom() + 4, kInk);
        svg += Text(x, plot.Bottom() + 16, NumberText(value), " text-anchor=\"middle\"");
    }
    svg += Line(plot.left, plot.Bottom(), plot.Right(), plot.Bottom(), kInk);
    svg += Text(plot.left + plot.width / 2, plot.Bottom() + 36, axis, " text-anchor=\"middle\"");
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const ChartBar& bar = bars[i];
        const double y = plot.top + kRow * static_cast<double>(i);
        svg += Text(plot.left - 8, y + kRow / 2 + 4, Shortened(bar.label, labelWidth),
                    " text-anchor=\"end\"");
        double end = plot.left;
        // A bar without a value shows only its note, at the plot's left. A value is clamped to 0–1
        // of the scale, so one past the top stops at the plot's edge.
        if (bar.value) {
            const double width = std::clamp(*bar.value / scale.top, 0.0, 1.0) * plot.width;
            svg += Bar(plot.left, y + 4, width, kRow - 8, kLooks[0], bar.label + ": " + bar.note);
            end += width;
        }
        svg += Text(end + 5, y + kRow / 2 + 4, bar.note);
    }
    return svg + Close();
}

std::string ParetoChart(const ChartText& text, const ChartAxes& axes, const std::string& barName,
                        const std::string& lineName, const std::vector<std::string>& categories,
                        const std::vector<double>& counts) {
    // `counts` is indexed by category without checks, so it must be at least as long as
    // `categories`.
    const Plot plot = ColumnPlot(kAxisLeft);
    const double band = Band(plot, categories.size());
    double total = 0;
    double highest = 0;
    for (double count : counts) {
        total += count;
        highest = std::max(highest, count);
    }
    const Scale scale = NiceScale(highest);
    // The cumulative line always uses a fixed 0–100 % scale with steps of 20.
    const Scale percent{100, 20};
    std::string svg = Open(text, ColumnChartHeight(plot, categories, band, Crowded::Turn));
    svg += Legend({{barName, &kLooks[1]}, {lineName, nullptr}}, plot.left);
    svg += ValueAxis(plot, scale, axes.y, false);
    svg += ValueAxis(plot, percent, lineName, true, " %");
    std::string points;
    std::string marks;
    double running = 0;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const double x = plot.left + band * static_cast<double>(i);
        const double top = plot.Y(counts[i], scale);
        // Columns take the middle 70% of their band, 0.15 in from each side.
        svg += Bar(x + band * 0.15, top, band * 0.7, plot.Bottom() - top, kLooks[1],
                   categories[i] + ": " + NumberText(counts[i]));
        running += counts[i];
        // The running share of the total. For example, counts 5, 3 and 2 give 50, 80 and 100. A
        // zero total keeps every point at 0.
        const double share = total > 0 ? running / total * 100 : 0;
        const double y = plot.Y(share, percent);
        points += N(x + band / 2) + "," + N(y) + " ";
        marks += "<circle cx=\"" + N(x + band / 2) + "\" cy=\"" + N(y) +
                 "\" r=\"3\" fill=\"#fff\" stroke=\"#111\" stroke-width=\"1.5\"><title>" +
                 EscapeHtml(categories[i] + ": " + NumberText(share) + " %") +
                 "</title></circle>\n";
    }
    // The line is appended after the columns and its marks after the line, so the points sit on
    // top of both.
    svg +=
        "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"#111\" stroke-width=\"2\"/>\n";
    svg += marks;
    svg += CategoryAxis(plot, categories, band, false, Crowded::Turn, axes.x);
    return svg + Close();
}

// Example: bucket width 10, marker 45 and three counts give max(3, floor(4.5) + 1) = 5 buckets and
// six edge labels, 0 to 50.
std::string HistogramChart(const ChartText& text, const ChartAxes& axes, double bucketWidth,
                           const std::vector<double>& counts, double marker,
                           const std::string& markerLabel) {
    // The scale reaches past the marker, so the line is drawn even when every attempt is shorter.
    const auto buckets =
        std::max(counts.size(), static_cast<std::size_t>(std::floor(marker / bucketWidth)) + 1);
    const Plot plot = ColumnPlot(16);
    const double band = Band(plot, buckets);
    std::vector<std::string> edges;
    // There is one edge label more than there are buckets, since the labels mark the buckets'
    // edges.
    for (std::size_t i = 0; i <= buckets; ++i) {
        edges.push_back(NumberText(bucketWidth * static_cast<double>(i)));
    }
    const Scale scale =
        NiceScale(counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end()));
    std::string svg = Open(text, ColumnChartHeight(plot, edges, band, Crowded::Thin));
    svg += ValueAxis(plot, scale, axes.y, false);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] > 0) {
            const double top = plot.Y(counts[i], scale);
            // Histogram bars fill their whole band with no gap, so adjacent buckets touch.
            svg += Bar(plot.left + band * static_cast<double>(i), top, band, plot.Bottom() - top,
                       kLooks[0],
                       edges[i] + "\xE2\x80\x93" + edges[i + 1] + ": " + NumberText(counts[i]));
        }
    }
    // The marker sits at its value measured in buckets. For example, 45 with width 10 lies 4.5
    // bands from the left.
    const double x = plot.left + marker / bucketWidth * band;
    svg += Line(x, plot.top - 6, x, plot.Bottom(), "#b00020",
                " stroke-width=\"2\" stroke-dasharray=\"6 3\"");
    // The label moves to the line's left when its estimated width would run past the plot's right
    // edge.
    const bool labelLeft = x + TextWidth(markerLabel) + 6 > plot.Right();
    svg += Text(labelLeft ? x - 5 : x + 5, plot.top - 10, markerLabel,
                labelLeft ? " text-anchor=\"end\"" : "");
    svg += CategoryAxis(plot, edges, band, true, Crowded::Thin, axes.x);
    return svg + Close();
}

}  // namespace telikon::report
