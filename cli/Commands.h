#pragma once

// The commands of the `telikon` tool. main() builds the CLI::App and lets each group of commands
// register itself; a command's callback writes its result and sets the process's exit status
// through the CommandContext it was registered with.

#include <ostream>
#include <string>
#include <string_view>

#include "ConfigImage.h"

namespace CLI {
class App;
}

namespace telikon::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;    // the operation was tried and did not succeed
inline constexpr int kExitBadInput = 2;  // bad arguments, unreadable or rejected files

struct CommandContext {
    std::ostream& out;  // the command's results, and nothing else
    std::ostream& err;  // what went wrong, one line per problem
    int exitCode = kExitOk;

    // Writes "telikon: <message>" as one line on `err` and sets the exit status.
    void Fail(int code, std::string_view message);
};

// new, show, diff
void AddFileCommands(CLI::App& app, CommandContext& context);
// version, read, send, verify
void AddModuleCommands(CLI::App& app, CommandContext& context);
// ports, ports assign, ports unassign
void AddPortCommands(CLI::App& app, CommandContext& context);

// station
void AddStationCommands(CLI::App& app, CommandContext& context);
// journal
void AddJournalCommands(CLI::App& app, CommandContext& context);
// report
void AddReportCommands(CLI::App& app, CommandContext& context);
// sheet
void AddSheetCommands(CLI::App& app, CommandContext& context);

// Reads a configuration file a command works on. A file that cannot be used is reported as bad
// input, with `untouched` (what was therefore not done, e.g. "nothing was sent") after a rejection.
bool LoadConfigFile(const std::string& file, ConfigImage& image, CommandContext& context,
                    std::string_view untouched = {});

// Whether a file a command is to write can be written there: not a directory, in a folder that
// exists. Otherwise reported as bad input, before any work whose result it would hold.
bool CheckOutputFile(const std::string& file, CommandContext& context);

}  // namespace telikon::cli
