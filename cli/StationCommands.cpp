#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

#include "Clock.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "Fingerprint.h"
#include "Interrupts.h"
#include "JournalLocation.h"
#include "PortDiscovery.h"
#include "PostgresFloor.h"
#include "RegularFile.h"
#include "Station.h"
#include "StationDisplay.h"
#include "StationName.h"
#include "TableText.h"
#include "Terminal.h"
#include "UnitsTable.h"
#include "Utf8Path.h"

namespace telikon::cli {

namespace {

using station::Attempt;
using station::Journal;
using station::JournalStatus;

// A units table is read whole; one larger than this is not a table of modules.
constexpr std::uintmax_t kMaxTableBytes = 16 * 1024 * 1024;

// Read as a configuration file is: a pipe or a device under the name is refused unopened, so the
// station can never wait on one.
bool ReadTableText(const std::string& path, std::string& text, CommandContext& context) {
    // Left uninitialised: only the pages the file fills take memory.
    const auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxTableBytes + 1);
    std::size_t count = 0;
    if (const ReadStatus read = ReadRegularFileStart(
            PathFromUtf8(path), std::span(bytes.get(), kMaxTableBytes + 1), count);
        !read.ok()) {
        context.Fail(kExitBadInput, path + ": " + read.reason());
        return false;
    }
    if (count > kMaxTableBytes) {
        context.Fail(kExitBadInput, path + ": too large for a units table");
        return false;
    }
    text.assign(bytes.get(), bytes.get() + count);
    return true;
}

struct StationOptions {
    std::string templateFile;
    std::string unitsFile;
    std::string journal;  // a file or a PostgreSQL URI
    std::string stationName;
    int leaseSeconds = 120;  // of a claim in a shared journal
    std::vector<std::string> ports;
    std::string encoding;  // of the units table; guessed when empty
};

// Every problem at once, so the table is mended in one go.
void ReportTableProblems(const std::string& path,
                         const std::vector<station::TableProblem>& problems,
                         CommandContext& context) {
    for (const station::TableProblem& problem : problems) {
        context.err << path << ':' << problem.line << ": "
                    << (problem.column.empty() ? "" : problem.column + ": ") << problem.reason
                    << '\n';
    }
    context.exitCode = kExitBadInput;
}

void RunStationCommand(const StationOptions& options, CommandContext& context) {
    ConfigImage templateImage{};
    if (const ReadStatus read = ReadConfigFile(PathFromUtf8(options.templateFile), templateImage);
        !read.ok()) {
        context.Fail(kExitBadInput, options.templateFile + ": " + read.reason());
        return;
    }
    std::string text;
    if (!ReadTableText(options.unitsFile, text, context)) {
        return;
    }
    const station::TableText decoded = station::DecodeTableText(
        text,
        options.encoding.empty() ? std::nullopt : station::TableEncodingNamed(options.encoding));
    if (decoded.problem) {
        ReportTableProblems(options.unitsFile, {*decoded.problem}, context);
        return;
    }
    context.out << options.unitsFile << ": read as " << station::TableEncodingName(decoded.encoding)
                << '\n';
    station::UnitsTable table = station::ReadUnitsTable(decoded.utf8, templateImage);
    if (!table.problems.empty()) {
        ReportTableProblems(options.unitsFile, table.problems, context);
        return;
    }
    std::vector<PortName> ports;
    std::set<std::string> devices;
    for (const std::string& text : options.ports) {
        const auto port = ResolvePort(text, context);
        if (!port) {
            return;
        }
        if (!devices.insert(port->device).second) {
            context.Fail(kExitBadInput, "'" + text + "' names a port given before");
            return;
        }
        ports.push_back(*port);
    }

    std::unique_ptr<Journal> journal;
    std::unique_ptr<station::SharedFloor> floor;
    InterruptCounter interrupts;
    const std::string shownJournal = station::ShownJournalLocation(options.journal);
    const std::string stationName =
        options.stationName.empty() ? station::DefaultStationName() : options.stationName;
    if (station::IsJournalUri(options.journal)) {
        // A database that cannot be used, or a floor this station may not join, is a setting
        // to mend, as a bad path is.
        station::FloorSetup shared;
        shared.uri = options.journal;
        shared.station = stationName;
        shared.templateFingerprint = station::TemplateFingerprint(templateImage);
        shared.tableFingerprint = station::TableFingerprint(table.rows);
        shared.units = &table.rows;
        shared.lease = std::chrono::seconds(options.leaseSeconds);
        shared.interrupts = &interrupts.Presses();
        if (const JournalStatus joined = station::JoinPostgresFloor(shared, floor); !joined.ok()) {
            context.Fail(kExitBadInput, shownJournal + ": " + joined.reason());
            return;
        }
    } else if (const JournalStatus opened =
                   station::OpenJournalForStation(options.journal, stationName, journal);
               !opened.ok()) {
        // A journal file another station holds is a run that could not be made.
        context.Fail(kExitFailed, shownJournal + ": " + opened.reason());
        return;
    }

    std::vector<std::string> labels;
    for (const PortName& port : ports) {
        labels.push_back(port.label);
    }
    const bool terminal = &context.out == &std::cout && IsTerminal(StandardStream::Output);
    auto display = MakeStationDisplay(context.out, terminal, labels);

    station::StationSetup setup;
    setup.templateImage = templateImage;
    if (!floor) {
        setup.units = std::move(table.rows);  // a floor points into the table's rows instead
    }
    setup.ports = ports;
    setup.work = floor.get();
    setup.journal = journal.get();
    setup.display = display.get();
    setup.clock = &SystemClock();
    setup.interrupts = &interrupts.Presses();
    setup.describe = DescribePort;
    const station::StationSummary summary = station::RunStation(setup);

    if (!summary.journalError.empty()) {
        context.Fail(kExitFailed, shownJournal + ": " + summary.journalError);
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
    station->add_option("--template", options->templateFile, "The .tkn file every unit starts from")
        ->required();
    station
        ->add_option("--units", options->unitsFile,
                     "CSV table: a column 'unit' and the fields each unit sets")
        ->required();
    station
        ->add_option("--journal", options->journal,
                     "SQLite file of every attempt, or a postgresql:// URI of a shared journal")
        ->required();
    station->add_option("--station", options->stationName,
                        "This station's name in a shared journal (the host name and process id "
                        "when not given)");
    station
        ->add_option("--lease", options->leaseSeconds,
                     "Seconds a shared journal keeps a unit for this station if it stops "
                     "renewing its claims (default 120)")
        ->check(CLI::Range(5, 86400));
    station
        ->add_option("-p,--port", options->ports, "A port to program on (give it again for more)")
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
