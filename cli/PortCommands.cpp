/*
 * Lists the machine's serial ports with the COM number each answers to, as aligned text or as one
 * JSON array, and registers the `ports` command that prints that list. The current port
 * assignments and the discovered ports are read afresh on every listing, and each port's COM
 * number is worked out from both. Only `ports` given on its own prints the list; its assign and
 * unassign subcommands come from the file for each operating system.
 */
#include "PortCommands.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PortAssignments.h"
#include "PortDiscovery.h"
#include "PortName.h"
#include "Texts.h"

namespace telikon::cli {
namespace {

// An absent optional field is written as JSON null, not as an empty string.
nlohmann::json OrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

void ListPorts(CommandContext& context, bool json) {
    const PortAssignments assignments = CurrentPortAssignments();
    const std::vector<PortDescription> ports = MakeSystemPortDiscovery()->ListPorts();
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (const PortDescription& port : ports) {
            // A port with no COM number gets null under "com" here and a dash in the text listing.
            const std::optional<int> com = ComNumberOf(port, assignments);
            // The driver is a plain string rather than an optional, so an empty one is turned into
            // null by hand to match the other missing fields.
            list.push_back({
                {"device", port.device},
                {"by_id", OrNull(port.byId)},
                {"com", com ? nlohmann::json(ComPortName(*com)) : nullptr},
                {"driver",
                 port.driver.empty() ? nlohmann::json(nullptr) : nlohmann::json(port.driver)},
                {"vid", OrNull(port.vid)},
                {"pid", OrNull(port.pid)},
                {"manufacturer", OrNull(port.manufacturer)},
                {"product", OrNull(port.product)},
                {"serial", OrNull(port.serial)},
                {"accessible", port.accessible},
            });
        }
        context.out << list.dump(2) << '\n';
        return;
    }
    for (const PortDescription& port : ports) {
        const std::optional<int> com = ComNumberOf(port, assignments);
        // The dash is padded to four characters, the width of a name such as COM1, so the device
        // column lines up whether or not a port has a number.
        context.out << (com ? ComPortName(*com) : std::string("-   ")) << "  " << port.device
                    << "  " << port.byId.value_or("-") << "  " << DescribeAdapter(port) << "  "
                    << AccessText(port) << '\n';
    }
}

}  // namespace

void AddPortCommands(CLI::App& app, CommandContext& context) {
    auto* ports = app.add_subcommand("ports", Tr(kPortsHelp));
    auto json = std::make_shared<bool>(false);
    ports->add_flag("--json", *json, Tr("One JSON array of the ports"));
    // The shared flag and the command pointer are captured by value, so they stay valid after this
    // function returns.
    ports->callback([&context, ports, json] {
        // When assign or unassign was given, they do the work and the list is not printed as well.
        if (ports->get_subcommands().empty()) {
            ListPorts(context, *json);
        }
    });
    AddAssignmentCommands(*ports, context);
}

}  // namespace telikon::cli
