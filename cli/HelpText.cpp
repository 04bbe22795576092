#include "HelpText.h"

#include <CLI/CLI.hpp>
#include <string>

#include "Texts.h"

namespace telikon::cli {
namespace {

// CLI11's default group names, as it compares them.
constexpr const char* kOptionsGroup = "Options";
constexpr const char* kCommandsGroup = "Subcommands";

void TranslateCommand(CLI::App& command) {
    if (CLI::Option* help = command.get_help_ptr()) {
        help->description(Tr("Print this help message and exit"));
    }
    for (CLI::Option* option : command.get_options([](const CLI::Option*) { return true; })) {
        if (option->get_group() == kOptionsGroup) {
            option->group(Tr("Options"));
        }
    }
    for (CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; })) {
        if (sub->get_group() == kCommandsGroup) {
            sub->group(Tr("Subcommands"));
        }
        TranslateCommand(*sub);
    }
}

}  // namespace

void TranslateHelp(CLI::App& app) {
    // The formatter is one object shared by every command made from `app`.
    CLI::FormatterBase& formatter = *app.get_formatter();
    formatter.label("Usage", Tr("Usage"));
    formatter.label("OPTIONS", Tr("OPTIONS"));
    formatter.label("SUBCOMMAND", Tr("SUBCOMMAND"));
    formatter.label("SUBCOMMANDS", Tr("SUBCOMMANDS"));
    formatter.label("Positionals", Tr("Positionals"));
    formatter.label("REQUIRED", Tr("REQUIRED"));
    formatter.label("Needs", Tr("Needs"));
    formatter.label("Excludes", Tr("Excludes"));
    formatter.label("Env", Tr("Env"));
    // TRANSLATORS: the kinds of value an option takes, as the help shows them in capitals.
    formatter.label("TEXT", Tr("TEXT"));
    formatter.label("INT", Tr("INT"));
    formatter.label("UINT", Tr("UINT"));
    formatter.label("FLOAT", Tr("FLOAT"));
    formatter.label("BOOLEAN", Tr("BOOLEAN"));
    TranslateCommand(app);
}

}  // namespace telikon::cli
