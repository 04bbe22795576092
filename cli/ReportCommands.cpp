#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "BatchFiguresJson.h"
#include "Commands.h"
#include "JournalLocation.h"

namespace telikon::cli {

namespace {

using nlohmann::json;
using station::BatchFigures;

void PrintReport(const std::string& path, const station::ReportFilter& filter,
                 CommandContext& context) {
    std::unique_ptr<station::Journal> journal;
    station::JournalStatus status = station::OpenJournalForReading(path, journal);
    BatchFigures figures;
    if (status.ok()) {
        status = station::ReadBatchFigures(*journal, filter, nullptr, figures);
    }
    if (!status.ok()) {
        context.Fail(kExitBadInput, station::ShownJournalLocation(path) + ": " + status.reason());
        return;
    }
    // Written as it is made, not made into one string first: for a batch of a million units
    // that string was a second copy of the figures, beyond the memory a report may take.
    nlohmann::detail::serializer<json>(nlohmann::detail::output_adapter<char>(context.out), ' ',
                                       json::error_handler_t::replace)
        .dump(report::BatchFiguresJson(figures), true, false, 2);
    context.out << '\n' << std::flush;
    if (!context.out) {
        context.exitCode = kExitFailed;
    }
}

}  // namespace

void AddReportCommands(CLI::App& app, CommandContext& context) {
    auto* report = app.add_subcommand("report", "The figures of a batch from its journal");
    auto path = std::make_shared<std::string>();
    auto filter = std::make_shared<station::ReportFilter>();
    report->add_option("journal", *path, "The station's SQLite journal, or a postgresql:// URI")
        ->required();
    // Only the figures so far: the page that draws them comes later.
    auto json = std::make_shared<bool>(false);
    report->add_flag("--json", *json, "The figures as one JSON object")->required();
    report->add_option("--from", filter->from,
                       "Only attempts started at or after this UTC time (2026-12-01T08:00:00Z)");
    report->add_option("--to", filter->to, "Only attempts started before this UTC time");
    report->add_option("--station", filter->station, "Only the attempts of this station");
    // The flag's value lives as long as the command: CLI11 writes it after this returns.
    report->callback([&context, path, filter, json] { PrintReport(*path, *filter, context); });
}

}  // namespace telikon::cli
