#include "Commands.h"

namespace telikon::cli {

// Not in the Windows tool yet: the port commands (discovery and assignments are udev's and the
// XDG folders').
void AddPortCommands(CLI::App&, CommandContext&) {}

}  // namespace telikon::cli
