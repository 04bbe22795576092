#include "Commands.h"

namespace telikon::cli {

// The Windows tool has no station yet: neither command is offered.
void AddStationCommands(CLI::App&, CommandContext&) {}

}  // namespace telikon::cli
