#include <CLI/CLI.hpp>
#include <charconv>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "BatchFiguresJson.h"
#include "BatchReportPage.h"
#include "Commands.h"
#include "JournalLocation.h"
#include "Texts.h"
#include "UtcClock.h"
#include "Utf8Path.h"

namespace telikon::cli {

namespace {

using nlohmann::json;
using station::BatchFigures;

struct ReportOptions {
    std::string journal;
    std::string output;  // the file to write; standard output when empty
    station::ReportFilter filter;
    bool json = false;
};

// The number the `count` digits at `at` spell; -1 where they are not all digits.
int Number(std::string_view text, std::size_t at, std::size_t count) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, value);
    return error == std::errc() && end == text.data() + at + count ? value : -1;
}

// The filter compares the journal's times as text, so a bound has to be spelt as the journal
// spells its times, or as a bare date (that day's midnight); a time given to the minute gets its
// seconds. Empty where `text` is neither a date nor a UTC time.
std::string ReportTime(std::string_view text) {
    const std::string_view form = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != 10 && text.size() != 16 && text.size() != 20) {
        return {};
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (form[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != form[i]) {
            return {};
        }
    }
    const std::chrono::year_month_day day{
        std::chrono::year{Number(text, 0, 4)},
        std::chrono::month{static_cast<unsigned>(Number(text, 5, 2))},
        std::chrono::day{static_cast<unsigned>(Number(text, 8, 2))}};
    const bool clock = text.size() == 10 || (Number(text, 11, 2) < 24 && Number(text, 14, 2) < 60 &&
                                             (text.size() == 16 || Number(text, 17, 2) < 60));
    if (!day.ok() || !clock) {
        return {};
    }
    return text.size() == 16 ? std::string(text) + ":00Z" : std::string(text);
}

CLI::Validator ReportTimeValidator() {
    return CLI::Validator(
        [](std::string& text) {
            const std::string time = ReportTime(text);
            if (time.empty()) {
                return Format(
                    Tr("not a date (2026-12-01) or a UTC time (2026-12-01T08:00:00Z): %s"), text);
            }
            text = time;
            return std::string();
        },
        "TIME");
}

// The page or the figures, on standard output or through the atomic writer into the file.
void PrintReport(const ReportOptions& options, CommandContext& context) {
    BatchFigures figures;
    if (const report::ReportStatus read =
            report::ReadReportFigures(options.journal, options.filter, nullptr, figures);
        !read.ok()) {
        context.Fail(kExitBadInput, read.reason());
        return;
    }
    if (options.json && options.output.empty()) {
        // Written as it is made, not made into one string first: for a batch of a million units
        // that string was a second copy of the figures, beyond the memory a report may take. The
        // library's own stream output has no way to replace bytes that are not UTF-8, hence its
        // serializer.
        nlohmann::detail::serializer<json>(nlohmann::detail::output_adapter<char>(context.out), ' ',
                                           json::error_handler_t::replace)
            .dump(report::BatchFiguresJson(figures), true, false, 2);
        context.out << '\n' << std::flush;
        if (!context.out) {
            context.exitCode = kExitFailed;
        }
        return;
    }
    const std::string text =
        options.json
            ? report::BatchFiguresJson(figures).dump(2, ' ', false,
                                                     json::error_handler_t::replace) +
                  "\n"
            : report::BatchReportHtml(figures, {station::ShownJournalLocation(options.journal),
                                                station::UtcNow(), options.filter});
    if (options.output.empty()) {
        context.out << text << std::flush;
        if (!context.out) {
            context.exitCode = kExitFailed;
        }
    } else if (const report::ReportStatus written =
                   report::WriteReportFile(PathFromUtf8(options.output), text);
               !written.ok()) {
        context.Fail(kExitFailed, written.reason());
    }
}

}  // namespace

void AddReportCommands(CLI::App& app, CommandContext& context) {
    auto* report = app.add_subcommand(
        "report",
        Tr("A batch's report from its journal: a page with charts, or its figures as JSON"));
    // The options live as long as the command: CLI11 writes them after this returns.
    auto options = std::make_shared<ReportOptions>();
    report
        ->add_option("journal", options->journal,
                     Tr("The station's SQLite journal, or a postgresql:// URI"))
        ->required();
    report->add_option("-o,--output", options->output,
                       Tr("Write the report to this file instead of standard output"));
    report->add_flag("--json", options->json,
                     Tr("The figures as one JSON object instead of a page"));
    report
        ->add_option("--from", options->filter.from,
                     Tr("Only attempts started at or after this UTC time (2026-12-01T08:00:00Z) "
                        "or date"))
        ->transform(ReportTimeValidator());
    report->add_option("--to", options->filter.to, Tr("Only attempts started before this UTC time"))
        ->transform(ReportTimeValidator());
    report->add_option("--station", options->filter.station,
                       Tr("Only the attempts of this station"));
    report->callback([&context, options] { PrintReport(*options, context); });
}

}  // namespace telikon::cli
