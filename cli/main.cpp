#include <CLI/CLI.hpp>
#include <iostream>

#include "Commands.h"
#include "PortAssignments.h"
#include "ProgramVersion.h"
#include "Terminal.h"

using namespace telikon::cli;

int main(int argc, char** argv) {
    PrepareConsole();
    CLI::App app{"Prepares, inspects and transfers the configuration of TELIKON GSM modules.",
                 "telikon"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("telikon ") + telikon::kProgramVersion,
                         "Print the program's version and exit");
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
    // A damaged assignments file is told once, by whichever command meets it first.
    telikon::SetAssignmentsProblemReceiver([&context](const std::filesystem::path& path,
                                                      const telikon::AssignmentsStatus& status) {
        context.err << "telikon: "
                    << (status.code() == telikon::AssignmentsError::Damaged
                            ? status.reason()
                            : path.string() + ": cannot be read (" + status.reason() + "), ignored")
                    << '\n';
    });

    // A mistyped command would otherwise be reported as a missing one.
    if (argc > 1 && argv[1][0] != '-') {
        bool known = false;
        for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
            known = known || command->check_name(argv[1]);
        }
        if (!known) {
            context.Fail(kExitBadInput, std::string("unknown command: ") + argv[1] +
                                            " (telikon --help lists the commands)");
            return kExitBadInput;
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            return app.exit(e, std::cout, std::cerr);  // --help, for the tool or one command
        }
        context.Fail(kExitBadInput, std::string(e.what()) + " (telikon --help lists the usage)");
        return kExitBadInput;
    } catch (const std::exception& e) {
        context.Fail(kExitFailed, e.what());
        return kExitFailed;
    }

    // Output that could not be written (a full disk, a closed pipe) is a failure, not a success.
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "telikon: cannot write the output\n";
        return kExitFailed;
    }
    return context.exitCode;
}
