#include <CLI/CLI.hpp>
#include <iostream>

#include "Commands.h"
#include "HelpText.h"
#include "ParseErrorText.h"
#include "PortAssignments.h"
#include "ProgramVersion.h"
#include "Terminal.h"
#include "Texts.h"

using namespace telikon::cli;
using telikon::Format;
using telikon::Tr;

int main(int argc, char** argv) {
    PrepareConsole();
    CLI::App app{Tr("Prepares, inspects and transfers the configuration of TELIKON GSM modules."),
                 "telikon"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("telikon ") + telikon::kProgramVersion,
                         Tr("Print the program's version and exit"));
    // CLI11 on Windows would take "/path/file.tkn" for an option "/path": one grammar everywhere.
    app.allow_windows_style_options(false);
    CommandContext context{std::cout, std::cerr};
    AddFileCommands(app, context);
    AddModuleCommands(app, context);
    AddStationCommands(app, context);
    AddJournalCommands(app, context);
    AddReportCommands(app, context);
    AddSheetCommands(app, context);
    AddPortCommands(app, context);
    TranslateHelp(app);
    // A damaged assignments file is told once, by whichever command meets it first.
    telikon::SetAssignmentsProblemReceiver(
        [&context](const std::filesystem::path& path, const telikon::AssignmentsStatus& status) {
            context.err << "telikon: "
                        << (status.code() == telikon::AssignmentsError::Damaged
                                ? status.reason()
                                : Format(Tr("%s: cannot be read (%s), ignored"), path.string(),
                                         status.reason()))
                        << '\n';
        });

    // A mistyped command would otherwise be reported as a missing one.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
            known = known || command->check_name(argv[1]);
        }
        if (!known) {
            context.Fail(
                kExitBadInput,
                Format(Tr("unknown command: %s (telikon --help lists the commands)"), argv[1]));
            return kExitBadInput;
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return app.exit(e, std::cout, std::cerr);  // --help, for the tool or one command
        }
        context.Fail(kExitBadInput,
                     Format(Tr("%s (telikon --help lists the usage)"), ParseErrorText(e.what())));
        return kExitBadInput;
    } catch (const std::exception& e) {
        context.Fail(kExitFailed, e.what());
        return kExitFailed;
    }

    // Output that could not be written (a full disk, a closed pipe) is a failure, not a success.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "telikon: " << Tr("cannot write the output") << '\n';
        return kExitFailed;
    }
    return context.exitCode;
}
