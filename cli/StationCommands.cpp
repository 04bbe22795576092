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

void AppendCsvField(std::string& line, std::string_view value) {
    line += '"';
    for (std::size_t quote; (quote = value.find('"')) != std::string_view::npos;) {
        line.append(value.substr(0, quote + 1)).append(1, '"');
        value.remove_prefix(quote + 1);
    }
    line.append(value).append(1, '"');
}

// The value as a JSON string, as nlohmann's dump writes it (bytes that are no UTF-8 replaced).
// Most values are plain ASCII and are written as they are; the rest go through the library.
void AppendJsonString(std::string& out, std::string_view value) {
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (plain) {
        out.append(1, '"').append(value).append(1, '"');
    } else {
        out += nlohmann::json(std::string(value))
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

// The columns of a listing, in the order of the CSV header; by_id and adapter_serial are null in
// JSON where the port had none.
struct ListedColumn {
    std::string_view name;
    bool nullWhenEmpty;
    std::string_view (*value)(const Attempt&);
};
constexpr ListedColumn kListedColumns[] = {
    {"unit", false, [](const Attempt& a) -> std::string_view { return a.unit; }},
    {"port", false, [](const Attempt& a) -> std::string_view { return a.port; }},
    {"device", false, [](const Attempt& a) -> std::string_view { return a.device; }},
    {"by_id", true, [](const Attempt& a) -> std::string_view { return a.byId; }},
    {"adapter_serial", true, [](const Attempt& a) -> std::string_view { return a.adapterSerial; }},
    {"version", false, [](const Attempt& a) -> std::string_view { return a.version; }},
    {"checksum", false, [](const Attempt& a) -> std::string_view { return a.checksum; }},
    {"started_at", false, [](const Attempt& a) -> std::string_view { return a.startedAt; }},
    {"finished_at", false, [](const Attempt& a) -> std::string_view { return a.finishedAt; }},
    {"outcome", false,
     [](const Attempt& a) -> std::string_view { return station::UnitOutcomeName(a.outcome); }},
    {"message", false, [](const Attempt& a) -> std::string_view { return a.message; }},
};
// Only a journal that stations share records which one made each attempt.
constexpr ListedColumn kStationColumn{
    "station", false, [](const Attempt& a) -> std::string_view { return a.station; }};

std::vector<const ListedColumn*> ListedColumns(const std::string& location) {
    std::vector<const ListedColumn*> columns;
    for (const ListedColumn& column : kListedColumns) {
        columns.push_back(&column);
    }
    if (station::IsJournalUri(location)) {
        columns.push_back(&kStationColumn);
    }
    return columns;
}

// The JSON array as nlohmann's dump(2) lays it out, written one attempt at a time so that a
// journal of any length takes no more memory than one row; the keys in its (sorted) order.
class JsonRows {
  public:
    explicit JsonRows(const std::vector<const ListedColumn*>& columns) {
        for (const ListedColumn* column : columns) {
            keys_.emplace_back("    \"" + std::string(column->name) + "\": ", column);
        }
        std::sort(keys_.begin(), keys_.end(),
                  [](const auto& a, const auto& b) { return a.second->name < b.second->name; });
    }

    void Row(const Attempt& attempt, std::string& out) {
        out += rows_++ == 0 ? "[\n  {\n" : ",\n  {\n";
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const auto& [key, column] = keys_[i];
            const std::string_view value = column->value(attempt);
            out += key;
            if (column->nullWhenEmpty && value.empty()) {
                out += "null";
            } else {
                AppendJsonString(out, value);
            }
            out += i + 1 < keys_.size() ? ",\n" : "\n";
        }
        out += "  }";
    }
    std::string_view End() const { return rows_ == 0 ? "[]\n" : "\n]\n"; }

  private:
    std::vector<std::pair<std::string, const ListedColumn*>> keys_;
    std::size_t rows_ = 0;
};

bool OpenForReading(const std::string& path, std::unique_ptr<Journal>& journal,
                    CommandContext& context) {
    if (const JournalStatus opened = station::OpenJournalForReading(path, journal); !opened.ok()) {
        context.Fail(kExitBadInput, station::ShownJournalLocation(path) + ": " + opened.reason());
        return false;
    }
    return true;
}

enum class ListingFormat { Text, Csv, Json };

// Each attempt is written as it is read, through a buffer of a fixed size: the listing's memory
// does not grow with the journal.
void PrintJournal(const std::string& path, ListingFormat format, CommandContext& context) {
    constexpr std::size_t kWriteSize = 64 * 1024;
    std::unique_ptr<Journal> journal;
    if (!OpenForReading(path, journal, context)) {
        return;
    }
    const std::vector<const ListedColumn*> columns = ListedColumns(path);
    std::string pending;
    if (format == ListingFormat::Csv) {
        for (const ListedColumn* column : columns) {
            pending.append(pending.empty() ? "" : ",").append(column->name);
        }
        pending += '\n';
    }
    JsonRows json(columns);
    const JournalStatus read = journal->ForEachAttempt([&](const Attempt& a) {
        switch (format) {
            case ListingFormat::Json:
                json.Row(a, pending);
                break;
            case ListingFormat::Csv:
                for (const ListedColumn* column : columns) {
                    if (column != columns.front()) {
                        pending += ',';
                    }
                    AppendCsvField(pending, column->value(a));
                }
                pending += '\n';
                break;
            case ListingFormat::Text:
                pending.append(a.finishedAt)
                    .append("  ")
                    .append(a.unit)
                    .append("  ")
                    .append(a.port);
                pending.append("  ").append(station::UnitOutcomeName(a.outcome));
                if (!a.message.empty()) {
                    pending.append("  ").append(a.message);
                }
                pending += '\n';
                break;
        }
        if (pending.size() < kWriteSize) {
            return true;
        }
        context.out << pending;
        pending.clear();
        return static_cast<bool>(context.out);  // no use reading on for output nobody takes
    });
    context.out << pending;
    if (!read.ok()) {
        context.out << std::flush;
        context.Fail(kExitBadInput, station::ShownJournalLocation(path) + ": " + read.reason());
        return;
    }
    if (format == ListingFormat::Json) {
        context.out << json.End();
    }
    context.out << std::flush;
    if (!context.out) {
        context.exitCode = kExitFailed;
    }
}

// The image `unit` was last programmed with: the last attempt at it that ended Programmed, as
// the station sent it (bytes 4 and 5 cleared). Failed attempts after it are not looked at: the
// module still holds what that attempt verified, as far as the journal knows.
void SaveUnitImage(const std::string& path, const std::string& unit, const std::string& output,
                   CommandContext& context) {
    const std::filesystem::path target = PathFromUtf8(output);
    std::error_code error;
    if (std::filesystem::is_directory(target, error)) {
        context.Fail(kExitBadInput, output + ": is a directory");
        return;
    }
    const auto folder = target.has_parent_path() ? target.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error)) {
        context.Fail(kExitBadInput,
                     output + ": the folder " + Utf8FromPath(folder) + " does not exist");
        return;
    }
    std::unique_ptr<Journal> journal;
    if (!OpenForReading(path, journal, context)) {
        return;
    }
    std::optional<Attempt> attempt;
    if (const JournalStatus read = journal->LastProgrammed(unit, attempt); !read.ok()) {
        context.Fail(kExitBadInput, station::ShownJournalLocation(path) + ": " + read.reason());
        return;
    }
    if (!attempt) {
        context.Fail(kExitFailed, station::ShownJournalLocation(path) + ": unit '" + unit +
                                      "' was never programmed");
        return;
    }
    if (!attempt->image) {
        context.Fail(kExitFailed, station::ShownJournalLocation(path) + ": unit '" + unit +
                                      "' was last programmed at " + attempt->finishedAt +
                                      " by a version that kept no image in the journal");
        return;
    }
    ConfigImage image = *attempt->image;
    if (const WriteStatus saved = WriteConfigFile(target, image); !saved.ok()) {
        context.Fail(kExitFailed, output + ": cannot save the image: " + saved.reason());
        return;
    }
    context.out << output << ": the image " << unit << " was programmed with at "
                << attempt->finishedAt << " (checksum " << attempt->checksum << ")\n";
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

    auto* journal = app.add_subcommand(
        "journal", "Print every attempt a station recorded, or save the image a unit received");
    auto path = std::make_shared<std::string>();
    auto csv = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    auto unit = std::make_shared<std::string>();
    auto save = std::make_shared<std::string>();
    journal->add_option("journal", *path, "The station's SQLite journal, or a postgresql:// URI")
        ->required();
    auto* csvFlag = journal->add_flag("--csv", *csv, "As a CSV table");
    auto* jsonFlag = journal->add_flag("--json", *json, "As a JSON array")->excludes(csvFlag);
    auto* unitOption = journal->add_option("--unit", *unit, "The unit whose image --save writes");
    auto* saveOption =
        journal
            ->add_option("--save", *save,
                         "Write the image the unit was last programmed with to this .tkn file")
            ->needs(unitOption)
            ->excludes(csvFlag, jsonFlag);
    unitOption->needs(saveOption);
    journal->callback([&context, path, csv, json, unit, save, saveOption] {
        if (saveOption->count() > 0) {
            SaveUnitImage(*path, *unit, *save, context);
        } else {
            PrintJournal(*path,
                         *csv    ? ListingFormat::Csv
                         : *json ? ListingFormat::Json
                                 : ListingFormat::Text,
                         context);
        }
    });
}

}  // namespace telikon::cli
