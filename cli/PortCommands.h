#pragma once

// The port commands' pieces that differ per operating system: how access to a port is told, and
// whether COM numbers can be assigned at all. PortCommands.cpp holds the list both share.

#include <string>

#include "Commands.h"
#include "PortDescription.h"

namespace telikon::cli {

// "may open", else why this user may not open the port and what to do about it.
std::string AccessText(const PortDescription& port);

// What `telikon ports` offers beyond the list, for its help text.
extern const char* const kPortsHelp;

// ports assign, ports unassign, under `ports`.
void AddAssignmentCommands(CLI::App& ports, CommandContext& context);

}  // namespace telikon::cli
