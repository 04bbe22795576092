#include "Commands.h"

namespace telikon::cli {

// Not in the Windows tool yet: the station (POSIX signals and locks, SQLite and libcsv from the
// host) and the port commands (discovery and assignments are udev's and the XDG folders').
void AddStationCommands(CLI::App&, CommandContext&) {}
void AddPortCommands(CLI::App&, CommandContext&) {}

}  // namespace telikon::cli
