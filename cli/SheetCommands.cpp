/*
 * Registers the `sheet` subcommand and writes a configuration image's printable HTML sheet,
 * stamped with today's local date, to standard output or to a file. The command's callback loads
 * the .tkn file, checks the output path only when one is named, records the file's name in the
 * options, then hands everything to WriteSheet.
 */
#include "SheetCommands.h"

#include <CLI/CLI.hpp>
#include <ctime>
#include <memory>

#include "HtmlPage.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace telikon::cli {

bool WriteSheet(const ConfigImage& image, report::SheetOptions options, const std::string& output,
                CommandContext& context) {
    // The date is filled in here rather than by the caller; `options` is taken by value, so the
    // caller's own copy keeps its fields.
    options.madeOn = report::LocalTimeText(std::time(nullptr), "%Y-%m-%d");
    const std::string page = report::ConfigSheetHtml(image, options);
    if (output.empty()) {
        context.out << page << std::flush;
        if (!context.out) {
            context.exitCode = kExitFailed;
        }
        // The result follows the stream's state after the flush, so a failed write returns false
        // as well as setting the exit code.
        return static_cast<bool>(context.out);
    }
    const WriteStatus written = report::WritePageFile(PathFromUtf8(output), page);
    if (!written.ok()) {
        context.Fail(kExitFailed,
                     Format(Tr("%s: cannot save the sheet: %s"), output, written.reason()));
    }
    return written.ok();
}

void AddSheetCommands(CLI::App& app, CommandContext& context) {
    auto* sheet = app.add_subcommand(
        "sheet",
        Tr("Write a configuration file's settings as one printable HTML page (in Polish)"));
    // Shared pointers keep the bound values alive after this function returns, since CLI11 writes
    // them during parsing and the callback reads them later.
    auto file = std::make_shared<std::string>();
    auto output = std::make_shared<std::string>();
    auto options = std::make_shared<report::SheetOptions>();
    sheet->add_option("file", *file, Tr("The .tkn file to describe"))->required();
    sheet->add_option("-o,--output", *output, Tr("Write the page to this file, not to stdout"));
    sheet->add_option("--title", options->title,
                      Tr("The page's heading (default: the file's name)"));
    sheet->add_flag("--show-pin", options->showPin,
                    Tr("Print the PIN itself, not only whether one is set"));
    sheet->callback([&context, file, output, options] {
        ConfigImage image{};
        // The output path is checked only after the configuration has loaded; either failure
        // returns before any sheet is written.
        if (!LoadConfigFile(*file, image, context) ||
            (!output->empty() && !CheckOutputFile(*output, context))) {
            return;
        }
        options->fileName = *file;
        WriteSheet(image, *options, *output, context);
    });
}

}  // namespace telikon::cli
