/*
 * Implements the helpers shared by every command and registers the file commands new, show and
 * diff. Each callback runs after CLI11 has parsed its arguments. It reads or writes .tkn files,
 * writes results to context.out, and reports problems through CommandContext::Fail, which sets the
 * exit status. The callbacks capture the context by reference, so it must outlive the App.
 */
#include <CLI/CLI.hpp>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Commands.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace telikon::cli {

using report::DiffImages;
using report::FormatReport;
using report::ImageToJson;

void CommandContext::Fail(int code, std::string_view message) {
    // Line breaks in the message, which can come from file names or read reasons, become spaces so
    // that each problem stays on one line of err.
    std::string line(message);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    err << "telikon: " << line << "\n";
    exitCode = code;
}

bool LoadConfigFile(const std::string& file, ConfigImage& image, CommandContext& context,
                    std::string_view untouched) {
    const ReadStatus read = ReadConfigFile(PathFromUtf8(file), image);
    // NotOpened and Rejected are both bad input, but only a rejection gets the `untouched` note,
    // joined with "; ".
    switch (read.code()) {
        case ReadResult::Accepted:
            return true;
        case ReadResult::NotOpened:
            context.Fail(kExitBadInput, Format(Tr("%s: cannot open: %s"), file, read.reason()));
            return false;
        case ReadResult::Rejected:
            context.Fail(kExitBadInput,
                         file + ": " + read.reason() +
                             (untouched.empty() ? "" : "; " + std::string(untouched)));
            return false;
    }
    // Reached only for a code outside the three handled above; it counts as not loaded and writes
    // no message.
    return false;
}

bool CheckOutputFile(const std::string& file, CommandContext& context) {
    const std::filesystem::path path = PathFromUtf8(file);
    std::error_code error;
    // The error_code overloads treat a missing path as not a directory instead of throwing, so a
    // file that does not exist yet passes this check.
    if (std::filesystem::is_directory(path, error)) {
        context.Fail(kExitBadInput, Format(Tr("%s: is a directory"), file));
        return false;
    }
    // A bare name such as "out.tkn" has no parent path, so it is checked against the current
    // folder.
    const auto folder = path.has_parent_path() ? path.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error)) {
        context.Fail(kExitBadInput,
                     Format(Tr("%s: the folder %s does not exist"), file, Utf8FromPath(folder)));
        return false;
    }
    return true;
}

namespace {

// The texts of a command on one .tkn file with one flag.
struct FileCommand {
    const char* name;
    const char* description;
    const char* fileHelp;
    const char* flag;
    const char* flagHelp;
};

// `run` gets the file as typed and whether the flag was given.
void AddFileCommand(CLI::App& app, const FileCommand& texts,
                    std::function<void(const std::string& file, bool flag)> run) {
    auto* command = app.add_subcommand(texts.name, texts.description);
    // CLI11 writes the parsed values into this shared storage during parsing, and the callback
    // reads them afterwards, so they outlive this function.
    auto file = std::make_shared<std::string>();
    auto flag = std::make_shared<bool>(false);
    command->add_option("file", *file, texts.fileHelp)->required();
    command->add_flag(texts.flag, *flag, texts.flagHelp);
    command->callback([file, flag, run = std::move(run)] { run(*file, *flag); });
}

void AddNew(CLI::App& app, CommandContext& context) {
    const FileCommand texts{"new", Tr("Write a new configuration file, all settings zero"),
                            Tr("The .tkn file to create"), "-f,--force",
                            Tr("Replace the file if it exists")};
    AddFileCommand(app, texts, [&context](const std::string& file, bool force) {
        std::error_code error;
        // A missing file gives a not-found status, which is neither a directory nor an existing
        // file, so creation goes ahead. The directory test comes first because a directory also
        // exists, and --force must not replace it.
        const auto status = std::filesystem::status(PathFromUtf8(file), error);
        if (std::filesystem::is_directory(status)) {
            context.Fail(kExitBadInput, Format(Tr("%s: is a directory"), file));
            return;
        }
        if (std::filesystem::exists(status) && !force) {
            context.Fail(kExitBadInput,
                         Format(Tr("%s: already exists (--force replaces it)"), file));
            return;
        }
        // The image is zero-initialised, so every setting in the written file is zero.
        ConfigImage image{};
        const WriteStatus saved = WriteConfigFile(PathFromUtf8(file), image);
        if (!saved.ok()) {
            // A failed write counts as a failed attempt, not as bad input.
            context.Fail(kExitFailed, Format(Tr("%s: cannot save: %s"), file, saved.reason()));
        }
    });
}

void AddShow(CLI::App& app, CommandContext& context) {
    const FileCommand texts{"show", Tr("Show a configuration file field by field"),
                            Tr("The .tkn file to show"), "--json",
                            Tr("One JSON object with the stored values")};
    AddFileCommand(app, texts, [&context](const std::string& file, bool json) {
        ConfigImage image{};
        if (!LoadConfigFile(file, image, context)) {
            return;
        }
        if (json) {
            context.out << ImageToJson(image).dump(2) << "\n";
        } else {
            context.out << "Plik: " << file << "\n" << FormatReport(image);
        }
    });
}

void AddDiff(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand(
        "diff", Tr("Compare two configuration files field by field (exit 1 when they differ)"));
    auto first = std::make_shared<std::string>();
    auto second = std::make_shared<std::string>();
    command->add_option("first", *first, Tr("The first .tkn file"))->required();
    command->add_option("second", *second, Tr("The second .tkn file"))->required();
    command->callback([&context, first, second] {
        ConfigImage a{};
        ConfigImage b{};
        // Short-circuits: when the first file cannot be loaded the second is not read, so only one
        // problem is reported.
        if (!LoadConfigFile(*first, a, context) || !LoadConfigFile(*second, b, context)) {
            return;
        }
        const std::vector<std::string> lines = DiffImages(a, b);
        for (const std::string& line : lines) {
            context.out << line << "\n";
        }
        // Differences give exit 1, as diff does; a load problem keeps the code that Fail set.
        context.exitCode = lines.empty() ? kExitOk : kExitFailed;
    });
}

}  // namespace

void AddFileCommands(CLI::App& app, CommandContext& context) {
    AddNew(app, context);
    AddShow(app, context);
    AddDiff(app, context);
}

}  // namespace telikon::cli
