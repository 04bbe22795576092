#include <CLI/CLI.hpp>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "Clock.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "Interrupts.h"
#include "PortDiscovery.h"
#include "RegularFile.h"
#include "SqliteJournal.h"
#include "Station.h"
#include "StationDisplay.h"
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
    std::vector<std::uint8_t> bytes(kMaxTableBytes + 1);
    std::size_t count = 0;
    if (const ReadStatus read = ReadRegularFileStart(PathFromUtf8(path), bytes, count);
        !read.ok()) {
        context.Fail(kExitBadInput, path + ": " + read.reason());
        return false;
    }
    if (count > kMaxTableBytes) {
        context.Fail(kExitBadInput, path + ": too large for a units table");
        return false;
    }
    text.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    return true;
}

struct StationOptions {
    std::string templateFile;
    std::string unitsFile;
    std::string journalFile;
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
    if (const JournalStatus opened =
            station::OpenSqliteJournalForStation(PathFromUtf8(options.journalFile), journal);
        !opened.ok()) {
        context.Fail(kExitFailed, options.journalFile + ": " + opened.reason());
        return;
    }

    std::vector<std::string> labels;
    for (const PortName& port : ports) {
        labels.push_back(port.label);
    }
    const bool terminal = &context.out == &std::cout && IsTerminal(StandardStream::Output);
    auto display = MakeStationDisplay(context.out, terminal, labels);

    InterruptCounter interrupts;
    station::StationSetup setup;
    setup.templateImage = templateImage;
    setup.units = std::move(table.rows);
    setup.ports = ports;
    setup.journal = journal.get();
    setup.display = display.get();
    setup.clock = &SystemClock();
    setup.interrupts = &interrupts.Presses();
    setup.describe = DescribePort;
    const station::StationSummary summary = station::RunStation(setup);

    if (!summary.journalError.empty()) {
        context.Fail(kExitFailed, options.journalFile + ": " + summary.journalError);
        return;
    }
    if (summary.counts.programmed != summary.counts.total) {
        context.exitCode = kExitFailed;
    }
}

std::string CsvField(const std::string& value) {
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

void PrintJournal(const std::string& path, const std::string& format, CommandContext& context) {
    std::unique_ptr<Journal> journal;
    if (const JournalStatus opened =
            station::OpenSqliteJournalForReading(PathFromUtf8(path), journal);
        !opened.ok()) {
        context.Fail(kExitBadInput, path + ": " + opened.reason());
        return;
    }
    std::vector<Attempt> attempts;
    if (const JournalStatus read = journal->ForEachAttempt([&attempts](const Attempt& attempt) {
            attempts.push_back(attempt);
            return true;
        });
        !read.ok()) {
        context.Fail(kExitBadInput, path + ": " + read.reason());
        return;
    }
    const auto fields = [](const Attempt& a) {
        return std::vector<std::pair<const char*, std::string>>{
            {"unit", a.unit},
            {"port", a.port},
            {"device", a.device},
            {"by_id", a.byId},
            {"adapter_serial", a.adapterSerial},
            {"version", a.version},
            {"checksum", a.checksum},
            {"started_at", a.startedAt},
            {"finished_at", a.finishedAt},
            {"outcome", std::string(station::UnitOutcomeName(a.outcome))},
            {"message", a.message}};
    };
    if (format == "json") {
        nlohmann::json all = nlohmann::json::array();
        for (const Attempt& attempt : attempts) {
            nlohmann::json row;
            for (const auto& [key, value] : fields(attempt)) {
                const bool optional =
                    std::string_view(key) == "by_id" || std::string_view(key) == "adapter_serial";
                row[key] =
                    optional && value.empty() ? nlohmann::json(nullptr) : nlohmann::json(value);
            }
            all.push_back(row);
        }
        context.out << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    } else if (format == "csv") {
        std::string header;
        for (const auto& [key, value] : fields(Attempt{})) {
            header += (header.empty() ? "" : ",") + std::string(key);
        }
        context.out << header << '\n';
        for (const Attempt& attempt : attempts) {
            std::string line;
            for (const auto& [key, value] : fields(attempt)) {
                line += (line.empty() ? "" : ",") + CsvField(value);
            }
            context.out << line << '\n';
        }
    } else {
        for (const Attempt& a : attempts) {
            context.out << a.finishedAt << "  " << a.unit << "  " << a.port << "  "
                        << station::UnitOutcomeName(a.outcome)
                        << (a.message.empty() ? "" : "  " + a.message) << '\n';
        }
    }
    context.out << std::flush;
    if (!context.out) {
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
    station->add_option("--journal", options->journalFile, "SQLite file of every attempt")
        ->required();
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

    auto* journal = app.add_subcommand("journal", "Print every attempt a station recorded");
    auto path = std::make_shared<std::string>();
    auto csv = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    journal->add_option("journal", *path, "The station's SQLite journal")->required();
    auto* csvFlag = journal->add_flag("--csv", *csv, "As a CSV table");
    journal->add_flag("--json", *json, "As a JSON array")->excludes(csvFlag);
    journal->callback([&context, path, csv, json] {
        PrintJournal(*path, *csv ? "csv" : (*json ? "json" : "text"), context);
    });
}

}  // namespace telikon::cli
