// Windows numbers its ports itself and keeps the number with the adapter: the tool lists them and
// assigns nothing.

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

#include "PortCommands.h"
#include "Texts.h"

namespace telikon::cli {

const char* const kPortsHelp =
    TrNoop("List the serial ports and the COM numbers Windows gave them");

// The driver does not run the device: only Device Manager can tell why (a problem code).
std::string AccessText(const PortDescription& port) {
    return port.accessible ? Tr("may open") : Tr("not working (Device Manager says why)");
}

void AddAssignmentCommands(CLI::App& ports, CommandContext& context) {
    for (const char* name : {"assign", "unassign"}) {
        auto* command =
            ports.add_subcommand(name, Tr("Not on Windows: Device Manager numbers ports"));
        // Whatever follows, the answer is the same.
        auto ignored = std::make_shared<std::vector<std::string>>();
        command->add_option("arguments", *ignored);
        command->callback([&context, ignored] {
            context.Fail(kExitBadInput,
                         Tr("COM numbers are Windows' own: change them in Device Manager (the "
                            "port's Properties, Port Settings, Advanced)"));
        });
    }
}

}  // namespace telikon::cli
