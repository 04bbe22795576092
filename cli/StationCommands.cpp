#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "Commands.h"
#include "Interrupts.h"
#include "PortDiscovery.h"
#include "Station.h"
#include "StationDisplay.h"
#include "StationPlan.h"
#include "TableText.h"
#include "Terminal.h"

namespace telikon::cli {

namespace {

struct StationOptions {
    station::StationChoice choice;
    std::string encoding;    // of the units table; guessed when empty
    int leaseSeconds = 120;  // of a claim in a shared journal
};

// Each problem on a line of its own; the table's own as a compiler lists errors.
void ReportProblems(const std::vector<station::PlanProblem>& problems, CommandContext& context) {
    for (const station::PlanProblem& problem : problems) {
        const int code = station::ClassOf(problem.status.code()) == station::ProblemClass::Failed
                             ? kExitFailed
                             : kExitBadInput;
        if (problem.row) {
            context.err << problem.status.reason() << '\n';
            context.exitCode = code;
        } else {
            context.Fail(code, problem.status.reason());
        }
    }
}

void RunStationCommand(const StationOptions& options, CommandContext& context) {
    station::StationChoice choice = options.choice;
    choice.encoding =
        options.encoding.empty() ? std::nullopt : station::TableEncodingNamed(options.encoding);
    choice.lease = std::chrono::seconds(options.leaseSeconds);
    InterruptCounter interrupts;
    const station::StationPlan plan = station::PlanStation(choice, &interrupts.Presses());
    if (plan.readAs) {
        context.out << choice.unitsFile << ": read as " << station::TableEncodingName(*plan.readAs)
                    << '\n';
    }
    if (!plan.ready) {
        ReportProblems(plan.problems, context);
        return;
    }

    station::StationSetup setup = plan.ready->Setup();
    std::vector<std::string> labels;
    for (const PortName& port : setup.ports) {
        labels.push_back(port.label);
    }
    const bool terminal = &context.out == &std::cout && IsTerminal(StandardStream::Output);
    auto display = MakeStationDisplay(context.out, terminal, labels);
    setup.display = display.get();
    setup.clock = &SystemClock();
    setup.interrupts = &interrupts.Presses();
    setup.describe = DescribePort;
    const station::StationSummary summary = station::RunStation(setup);

    if (!summary.recorded.ok()) {
        context.Fail(kExitFailed, plan.ready->ShownJournal() + ": " + summary.recorded.reason());
        return;
    }
    if (summary.counts.programmed != summary.counts.total) {
        context.exitCode = kExitFailed;
    }
}

}  // namespace

void AddStationCommands(CLI::App& app, CommandContext& context) {
    auto* station = app.add_subcommand(
        "station", "Program a batch of modules from a template and a table, on several ports");
    auto options = std::make_shared<StationOptions>();
    station
        ->add_option("--template", options->choice.templateFile,
                     "The .tkn file every unit starts from")
        ->required();
    station
        ->add_option("--units", options->choice.unitsFile,
                     "CSV table: a column 'unit' and the fields each unit sets")
        ->required();
    station
        ->add_option("--journal", options->choice.journal,
                     "SQLite file of every attempt, or a postgresql:// URI of a shared journal")
        ->required();
    station->add_option("--station", options->choice.stationName,
                        "This station's name in a shared journal (the host name and process id "
                        "when not given)");
    station
        ->add_option("--lease", options->leaseSeconds,
                     "Seconds a shared journal keeps a unit for this station if it stops "
                     "renewing its claims (default 120)")
        ->check(CLI::Range(5, 86400));
    station
        ->add_option("-p,--port", options->choice.ports,
                     "A port to program on (give it again for more)")
        ->required();
    station
        ->add_option("--encoding", options->encoding,
                     "The table's encoding, utf-8 or windows-1250 (guessed when not given)")
        ->check([](const std::string& name) {
            return station::TableEncodingNamed(name) ? std::string()
                                                     : "not utf-8 or windows-1250: " + name;
        });
    station->callback([&context, options] { RunStationCommand(*options, context); });
}

}  // namespace telikon::cli
