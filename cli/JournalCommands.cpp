#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "AttemptSchema.h"
#include "Checksum.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "Journal.h"
#include "JournalLocation.h"
#include "SheetCommands.h"
#include "Texts.h"
#include "UnitOutcome.h"
#include "UtcClock.h"
#include "Utf8Path.h"

namespace telikon::cli {

namespace {

using station::Attempt;
using station::Journal;
using station::JournalStatus;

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

using station::AttemptColumn;

// The columns of a listing, in the order of the CSV header. Only a journal that stations share
// records which one made each attempt.
std::vector<const AttemptColumn*> ListedColumns(const std::string& location) {
    return station::AttemptColumns(station::IsJournalUri(location) ? station::JournalKind::Postgres
                                                                   : station::JournalKind::Sqlite,
                                   station::ColumnSet::Listed);
}

// The JSON array as nlohmann's dump(2) lays it out, written one attempt at a time so that a
// journal of any length takes no more memory than one row; the keys in its (sorted) order.
class JsonRows {
  public:
    explicit JsonRows(const std::vector<const AttemptColumn*>& columns) {
        for (const AttemptColumn* column : columns) {
            keys_.emplace_back("    \"" + std::string(column->name) + "\": ", column);
        }
        std::sort(keys_.begin(), keys_.end(),
                  [](const auto& a, const auto& b) { return a.second->name < b.second->name; });
    }

    void Row(const Attempt& attempt, std::string& out) {
        out += rows_++ == 0 ? "[\n  {\n" : ",\n  {\n";
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            const auto& [key, column] = keys_[i];
            const std::string_view value = station::ColumnText(*column, attempt);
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
    std::vector<std::pair<std::string, const AttemptColumn*>> keys_;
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

// A journal's UTC times ("2026-12-14T17:04:05Z") as people read them in their language, still
// in UTC. The language is looked up once: a listing shows a time for each of millions of attempts.
class ShownTimes {
  public:
    std::string operator()(const std::string& stored) const {
        const std::optional<std::chrono::sys_seconds> time =
            asStored_ ? std::nullopt : station::ParseUtcText(stored);
        if (!time) {
            return stored;  // or a time of another form, shown as it is
        }
        std::tm at{};
        station::UtcTime(std::chrono::system_clock::to_time_t(*time), at);
        return Format(pattern_, DateText(at), TimeText(at));
    }

  private:
    // TRANSLATORS: a date and a time of day in UTC, as the journal's listing shows them.
    const char* pattern_ = TrContext("UTC time", "%sT%sZ");
    // English writes them as the journal keeps them.
    bool asStored_ = std::string_view(pattern_) == "%sT%sZ";
};

// Each attempt is written as it is read, through a buffer of a fixed size: the listing's memory
// does not grow with the journal.
void PrintJournal(const std::string& path, ListingFormat format, CommandContext& context) {
    constexpr std::size_t kWriteSize = 64 * 1024;
    std::unique_ptr<Journal> journal;
    if (!OpenForReading(path, journal, context)) {
        return;
    }
    const std::vector<const AttemptColumn*> columns = ListedColumns(path);
    std::string pending;
    if (format == ListingFormat::Csv) {
        for (const AttemptColumn* column : columns) {
            pending.append(pending.empty() ? "" : ",").append(column->name);
        }
        pending += '\n';
    }
    JsonRows json(columns);
    // Looked up once per outcome, not once per attempt of a journal of millions.
    std::map<station::UnitOutcome, const char*> outcomeTexts;
    const ShownTimes shownTime;
    const JournalStatus read = journal->ForEachAttempt([&](const Attempt& a) {
        switch (format) {
            case ListingFormat::Json:
                json.Row(a, pending);
                break;
            case ListingFormat::Csv:
                for (const AttemptColumn* column : columns) {
                    if (column != columns.front()) {
                        pending += ',';
                    }
                    AppendCsvField(pending, station::ColumnText(*column, a));
                }
                pending += '\n';
                break;
            case ListingFormat::Text: {
                pending.append(shownTime(a.finishedAt))
                    .append("  ")
                    .append(a.unit)
                    .append("  ")
                    .append(a.port);
                const char*& outcome = outcomeTexts[a.outcome];
                if (outcome == nullptr) {
                    outcome = station::UnitOutcomeText(a.outcome);
                }
                pending.append("  ").append(outcome);
                if (!a.message.empty()) {
                    pending.append("  ").append(a.message);
                }
                pending += '\n';
                break;
            }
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

// Where the image of a unit goes: a .tkn file, its sheet, or both.
struct UnitImageOutputs {
    std::string save;
    std::string sheet;
    report::SheetOptions sheetOptions;  // the title given, whether the PIN is shown
};

// The image `unit` was last programmed with: the last attempt at it that ended Programmed, as
// the station sent it (bytes 4 and 5 cleared). Failed attempts after it are not looked at: the
// module still holds what that attempt verified, as far as the journal knows.
void WriteUnitImage(const std::string& path, const std::string& unit,
                    const UnitImageOutputs& outputs, CommandContext& context) {
    for (const std::string* output : {&outputs.save, &outputs.sheet}) {
        if (!output->empty() && !CheckOutputFile(*output, context)) {
            return;
        }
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
        context.Fail(kExitFailed, station::ShownJournalLocation(path) + ": " +
                                      Format(Tr("unit '%s' was never programmed"), unit));
        return;
    }
    if (!attempt->image) {
        context.Fail(kExitFailed,
                     station::ShownJournalLocation(path) + ": " +
                         Format(Tr("unit '%s' was last programmed at %s by a version that kept "
                                   "no image in the journal"),
                                unit, ShownTimes()(attempt->finishedAt)));
        return;
    }
    // With its checksum, as a file saved from it holds it: the sheet shows the one the journal
    // lists.
    ConfigImage image = *attempt->image;
    StoreImageChecksum(image);
    const auto programmed = [&](const char* pattern) {
        return Format(pattern, unit, ShownTimes()(attempt->finishedAt), attempt->checksum) + '\n';
    };
    if (!outputs.save.empty()) {
        if (const WriteStatus saved = WriteConfigFile(PathFromUtf8(outputs.save), image);
            !saved.ok()) {
            context.Fail(kExitFailed, outputs.save + ": " +
                                          Format(Tr("cannot save the image: %s"), saved.reason()));
            return;
        }
        context.out << outputs.save << ": "
                    << programmed(Tr("the image %s was programmed with at %s (checksum %s)"));
    }
    if (!outputs.sheet.empty()) {
        report::SheetOptions options = outputs.sheetOptions;
        if (options.title.empty()) {
            options.title = unit;
        }
        if (WriteSheet(image, options, outputs.sheet, context)) {
            context.out << outputs.sheet << ": "
                        << programmed(Tr("the sheet of the image %s was programmed with at %s "
                                         "(checksum %s)"));
        }
    }
}

}  // namespace

void AddJournalCommands(CLI::App& app, CommandContext& context) {
    auto* journal = app.add_subcommand(
        "journal",
        Tr("Print every attempt a station recorded, or save the image a unit received or its "
           "sheet"));
    auto path = std::make_shared<std::string>();
    auto csv = std::make_shared<bool>(false);
    auto json = std::make_shared<bool>(false);
    auto unit = std::make_shared<std::string>();
    auto outputs = std::make_shared<UnitImageOutputs>();
    journal
        ->add_option("journal", *path, Tr("The station's SQLite journal, or a postgresql:// URI"))
        ->required();
    auto* csvFlag = journal->add_flag("--csv", *csv, Tr("As a CSV table"));
    auto* jsonFlag = journal->add_flag("--json", *json, Tr("As a JSON array"))->excludes(csvFlag);
    auto* unitOption =
        journal->add_option("--unit", *unit, Tr("The unit whose image --save or --sheet writes"));
    journal
        ->add_option("--save", outputs->save,
                     Tr("Write the image the unit was last programmed with to this .tkn file"))
        ->needs(unitOption)
        ->excludes(csvFlag, jsonFlag);
    auto* sheetOption =
        journal
            ->add_option("--sheet", outputs->sheet,
                         Tr("Write that image's settings as one printable HTML page to this "
                            "file"))
            ->needs(unitOption)
            ->excludes(csvFlag, jsonFlag);
    journal
        ->add_option("--title", outputs->sheetOptions.title,
                     Tr("The sheet's heading (default: the unit)"))
        ->needs(sheetOption);
    journal
        ->add_flag("--show-pin", outputs->sheetOptions.showPin,
                   Tr("Print the PIN on the sheet, not only whether one is set"))
        ->needs(sheetOption);
    journal->callback([&context, path, csv, json, unit, outputs, unitOption] {
        if (unitOption->count() > 0) {
            if (outputs->save.empty() && outputs->sheet.empty()) {
                throw CLI::RequiresError(unitOption->get_name(), "--save or --sheet");
            }
            WriteUnitImage(*path, *unit, *outputs, context);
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
