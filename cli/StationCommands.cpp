/*
 * Registers the `station` subcommand and runs it. The options become a station job, either built
 * from scratch or read from a job file with each given option overriding its field. The job is
 * then checked and either saved as a job file or run across the ports. StationOptions keeps both
 * the raw values and the CLI::Option handles, and the handles tell JobOfOptions which values were
 * actually given. A run prints the table's encoding and each problem, then passes a display, the
 * system clock and the interrupt counter to RunStation and turns its summary into the exit code.
 */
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
#include "StationJob.h"
#include "StationPlan.h"
#include "TableText.h"
#include "Terminal.h"
#include "Texts.h"

namespace telikon::cli {

namespace {

// The parsed values, which JobOfOptions applies to the job only where the matching handle below
// shows the option was given.
struct StationOptions {
    station::StationChoice choice;
    std::string encoding;    // of the units table; guessed when empty
    // Copied into the job only when --lease is given; the option's check limits it to 5..86400.
    int leaseSeconds = 120;  // of a claim in a shared journal
    std::string jobFile;     // a job the other options override for this run
    // When not empty, the command checks and saves the job to this file instead of running it.
    std::string saveJobFile;
    // Which options were given, beside a job or in place of one.
    CLI::Option* templateFile = nullptr;
    CLI::Option* unitsFile = nullptr;
    CLI::Option* journal = nullptr;
    CLI::Option* stationName = nullptr;
    CLI::Option* lease = nullptr;
    CLI::Option* ports = nullptr;
    CLI::Option* encodingName = nullptr;
};

bool Given(const CLI::Option* option) {
    // A default left in a field is no sign of an option; only its appearing on the command line
    // counts.
    return option->count() > 0;
}

// The job the command line describes: the job file's, each option given in its place. A
// template or table given instead of the job's is no change to the job's: its fingerprint goes.
// Without a job, the template, the table, the journal and a port must be given.
bool JobOfOptions(const StationOptions& options, station::StationJob& job,
                  CommandContext& context) {
    if (options.jobFile.empty()) {
        // With no job file, the first of these four that is missing throws CLI11's own
        // missing-option error, so the result is reported like any other usage error.
        for (const CLI::Option* required :
             {options.templateFile, options.unitsFile, options.journal, options.ports}) {
            if (!Given(required)) {
                throw CLI::RequiredError(required->get_name());
            }
        }
    } else if (const station::JobStatus read = station::ReadStationJob(options.jobFile, job);
               !read.ok()) {
        context.Fail(kExitBadInput, read.reason());
        return false;
    }
    station::StationChoice& choice = job.choice;
    if (Given(options.templateFile)) {
        choice.templateFile = options.choice.templateFile;
        job.templateFingerprint.clear();
    }
    if (Given(options.unitsFile)) {
        choice.unitsFile = options.choice.unitsFile;
        job.tableFingerprint.clear();
    }
    if (Given(options.encodingName)) {
        // The --encoding check has already rejected every name this lookup does not recognise.
        choice.encoding = station::TableEncodingNamed(options.encoding);
    }
    if (Given(options.journal)) {
        choice.journal = options.choice.journal;
    }
    if (Given(options.stationName)) {
        choice.stationName = options.choice.stationName;
    }
    if (Given(options.lease)) {
        // Without --lease, the field's 120 is never copied, and the lease stays as the job file or
        // the job's defaults have it.
        choice.lease = std::chrono::seconds(options.leaseSeconds);
    }
    if (Given(options.ports)) {
        choice.ports = options.choice.ports;
        // New ports replace the job's slot labels with default ones, one per port: three ports get
        // DefaultSlotLabel(0), (1) and (2).
        job.slotLabels.clear();
        for (std::size_t i = 0; i < choice.ports.size(); ++i) {
            job.slotLabels.push_back(station::DefaultSlotLabel(i));
        }
    }
    // Copied unconditionally: a flag not given is false, so a job file cannot keep retrying failed
    // units unless the flag is given again.
    choice.retryFailed = options.choice.retryFailed;
    return true;
}

// Each problem on a line of its own; the table's own as a compiler lists errors.
void ReportProblems(const std::vector<station::PlanProblem>& problems, CommandContext& context) {
    for (const station::PlanProblem& problem : problems) {
        // Problems of the Failed class end the command as failed; every other class counts as bad
        // input.
        const int code = station::ClassOf(problem.status.code()) == station::ProblemClass::Failed
                             ? kExitFailed
                             : kExitBadInput;
        // Problems tied to a table row go straight to the error stream; the loop goes on either
        // way, and the last problem's code is the exit code.
        if (problem.row) {
            context.err << problem.status.reason() << '\n';
            context.exitCode = code;
        } else {
            context.Fail(code, problem.status.reason());
        }
    }
}

// What a start says before it runs: the table's "read as" line, then every problem found.
bool ReportCheck(const station::StationChoice& choice, const station::JobCheck& check,
                 CommandContext& context) {
    if (check.plan.readAs) {
        context.out << choice.unitsFile << ": "
                    << Format(Tr("read as %s"), station::TableEncodingName(*check.plan.readAs))
                    << '\n';
    }
    ReportProblems(check.plan.problems, context);
    for (const station::JobStatus& changed : check.changed) {
        context.Fail(kExitBadInput, changed.reason());
    }
    // Whether the start may go on is the check's own verdict; everything above is printed
    // regardless.
    return check.CanStart();
}

// Checked as a start would check it, its journal unopened, and saved with the fingerprints of
// the template and the table as they are now: saving is how a changed job is mended.
void SaveStationJob(station::StationJob job, const std::string& file, CommandContext& context) {
    // With the stored fingerprints gone, a job whose template or table has changed still passes
    // the check, and the fresh fingerprints below replace the old ones.
    job.templateFingerprint.clear();
    job.tableFingerprint.clear();
    // False and a null counter: the check runs without opening the journal and without watching
    // for interrupts.
    const station::JobCheck check = station::CheckStationJob(job, false, nullptr);
    if (!ReportCheck(job.choice, check, context)) {
        return;
    }
    job.templateFingerprint = check.templateFingerprint;
    job.tableFingerprint = check.tableFingerprint;
    if (const station::JobStatus saved = station::WriteStationJob(file, job); !saved.ok()) {
        context.Fail(kExitBadInput, saved.reason());
        return;
    }
    context.out << file << ": " << Tr("saved") << '\n';
}

void RunStationCommand(const StationOptions& options, CommandContext& context) {
    station::StationJob job;
    if (!JobOfOptions(options, job, context)) {
        return;
    }
    if (!options.saveJobFile.empty()) {
        // The job is no longer needed here, so it is moved into the save.
        SaveStationJob(std::move(job), options.saveJobFile, context);
        return;
    }
    // The counter lives through both the check and the run, and its Presses are handed to each.
    InterruptCounter interrupts;
    const station::JobCheck check = station::CheckStationJob(job, true, &interrupts.Presses());
    if (!ReportCheck(job.choice, check, context)) {
        return;
    }
    const station::StationPlan& plan = check.plan;

    // Relies on `ready` being set whenever CanStart allowed the start.
    station::StationSetup setup = plan.ready->Setup();
    std::vector<std::string> labels;
    for (const PortName& port : setup.ports) {
        labels.push_back(port.label);
    }
    // The in-place display is used only when the output really is std::cout on a terminal; any
    // other stream gets plain lines.
    const bool terminal = &context.out == &std::cout && IsTerminal(StandardStream::Output);
    auto display = MakeStationDisplay(context.out, terminal, labels);
    // The display is owned here and only lent to the setup; it outlives RunStation because both
    // are local to this function.
    setup.display = display.get();
    setup.clock = &SystemClock();
    setup.interrupts = &interrupts.Presses();
    setup.describe = DescribePort;
    const station::StationSummary summary = station::RunStation(setup);

    // A journal that failed to record ends the command as failed, with the journal's shown name
    // before the reason.
    if (!summary.recorded.ok()) {
        context.Fail(kExitFailed, plan.ready->ShownJournal() + ": " + summary.recorded.reason());
        return;
    }
    // Any unit left unprogrammed fails the run silently: 48 of 50 programmed exits with
    // kExitFailed.
    if (summary.counts.programmed != summary.counts.total) {
        context.exitCode = kExitFailed;
    }
}

}  // namespace

void AddStationCommands(CLI::App& app, CommandContext& context) {
    auto* station = app.add_subcommand(
        "station", Tr("Program a batch of modules from a template and a table, on several ports"));
    // Shared so the values stay alive in the callback after this function returns.
    auto options = std::make_shared<StationOptions>();
    options->templateFile = station->add_option("--template", options->choice.templateFile,
                                                Tr("The .tkn file every unit starts from"));
    options->unitsFile =
        station->add_option("--units", options->choice.unitsFile,
                            Tr("CSV table: a column 'unit' and the fields each unit sets"));
    options->journal = station->add_option(
        "--journal", options->choice.journal,
        Tr("SQLite file of every attempt, or a postgresql:// URI of a shared journal"));
    options->stationName =
        station->add_option("--station", options->choice.stationName,
                            Tr("This station's name in a shared journal (the host name and "
                               "process id when not given)"));
    options->lease =
        station
            ->add_option("--lease", options->leaseSeconds,
                         Tr("Seconds a shared journal keeps a unit for this station "
                            "if it stops renewing its claims (default 120)"))
            ->check(CLI::Range(5, 86400).description("[5 - 86400]"));  // no words to translate
    options->ports = station->add_option("-p,--port", options->choice.ports,
                                         Tr("A port to program on (give it again for more)"));
    options->encodingName =
        station
            ->add_option("--encoding", options->encoding,
                         Tr("The table's encoding, utf-8 or windows-1250 (guessed when not given)"))
            ->check([](const std::string& name) {
                return station::TableEncodingNamed(name)
                           ? std::string()
                           : Format(Tr("not utf-8 or windows-1250: %s"), name);
            });
    station->add_option("--job", options->jobFile,
                        Tr("A station job (.tkj) to run; the options given beside it override "
                           "its own for this run"));
    station->add_option("--save-job", options->saveJobFile,
                        Tr("Check the station the options describe, as a start would, and save "
                           "it as a job (.tkj) instead of starting it"));
    station->add_flag("--retry-failed", options->choice.retryFailed,
                      Tr("Program only the units that failed for good in the journal's batch, "
                         "each with its tries again"));
    // The context is captured by reference, so it must outlive the parse that runs this callback.
    station->callback([&context, options] { RunStationCommand(*options, context); });
}

}  // namespace telikon::cli
