// Access told by a device node's group, and COM numbers assigned for good in ports.json.

#include <sys/stat.h>

#include <grp.h>
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "PortAssignments.h"
#include "PortCommands.h"
#include "PortDiscovery.h"
#include "PortName.h"
#include "Texts.h"

namespace telikon::cli {

// Marked with TrNoop only; it is translated where it is used, through Tr(kPortsHelp).
const char* const kPortsHelp =
    TrNoop("List the serial ports, or assign one to a COM number for good");

// Why this user may not open the port, as far as the node's group tells.
std::string AccessText(const PortDescription& port) {
    // An openable port needs no reason, so the node is not looked at.
    if (port.accessible) {
        return Tr("may open");
    }
    struct stat info {};
    // When either the stat or the group lookup fails, the generic text below is used. The %1$s
    // places the one group name into both spots.
    if (::stat(port.device.c_str(), &info) == 0) {
        if (const group* owner = getgrgid(info.st_gid); owner != nullptr) {
            return Format(Tr("no access (join the group %1$s: sudo usermod -aG %1$s \"$USER\", "
                             "then log in again)"),
                          owner->gr_name);
        }
    }
    return Tr("no access");
}

namespace {

// The stored assignments before a change, or nothing (reported) when the file exists but cannot
// be read: saving over it would lose what it holds. A damaged file has been moved aside.
std::optional<PortAssignments> AssignmentsToChange(CommandContext& context,
                                                   const std::filesystem::path& path) {
    PortAssignments assignments;
    const AssignmentsStatus status = LoadPortAssignments(path, assignments);
    // Only an unreadable file stops the change. A damaged one is reported and the change goes on
    // with whatever the load left in `assignments`.
    if (status.code() == AssignmentsError::Unreadable) {
        context.Fail(kExitFailed,
                     Format(Tr("%s: cannot be read: %s"), path.string(), status.reason()));
        return std::nullopt;
    }
    if (status.code() == AssignmentsError::Damaged) {
        context.err << "telikon: " << status.reason() << '\n';
    }
    return assignments;
}

std::string NotAPortText(const std::string& text) {
    return Format(Tr("'%s' is not a port: give COM1 to COM9"), text);
}

// The assignments saved, or the failure reported.
void SaveAssignments(CommandContext& context, const std::filesystem::path& path,
                     const PortAssignments& assignments) {
    // A failed save exits with kExitFailed; a successful one prints nothing.
    if (const WriteStatus saved = SavePortAssignments(path, assignments); !saved.ok()) {
        context.Fail(kExitFailed, Format(Tr("%s: cannot save: %s"), path.string(), saved.reason()));
    }
}

struct AssignArguments {
    std::string port;
    std::string device;
};

// The COM number and the device are both checked before ports.json is read, so bad input never
// leads to a read or a rewrite of the file.
void Assign(CommandContext& context, const AssignArguments& arguments) {
    const std::optional<int> number = ParseComNumber(arguments.port);
    if (!number) {
        context.Fail(kExitBadInput, NotAPortText(arguments.port));
        return;
    }
    // Yields nothing for a path that this machine's discovery does not know as a serial port.
    const std::optional<PortDescription> port = DescribePort(arguments.device);
    if (!port) {
        context.Fail(kExitBadInput,
                     Format(Tr("%s: not a serial port of this machine (telikon ports lists them)"),
                            arguments.device));
        return;
    }
    const std::filesystem::path path = PortAssignmentsPath();
    std::optional<PortAssignments> assignments = AssignmentsToChange(context, path);
    if (!assignments) {
        return;
    }
    // The stable name keeps the number when the adapter is plugged into another socket.
    assignments->For(*number) = port->byId.value_or(port->device);
    SaveAssignments(context, path, *assignments);
}

void Unassign(CommandContext& context, const std::string& text) {
    const std::optional<int> number = ParseComNumber(text);
    if (!number) {
        context.Fail(kExitBadInput, NotAPortText(text));
        return;
    }
    const std::filesystem::path path = PortAssignmentsPath();
    std::optional<PortAssignments> assignments = AssignmentsToChange(context, path);
    // Nothing is saved when the number was not assigned, so the file is not rewritten for a no-op.
    if (!assignments || assignments->For(*number).empty()) {
        return;
    }
    // An empty entry means the number falls back to its default device.
    assignments->For(*number).clear();
    SaveAssignments(context, path, *assignments);
}

}  // namespace

void AddAssignmentCommands(CLI::App& ports, CommandContext& context) {
    auto* assign = ports.add_subcommand(
        "assign", Tr("Make COMn this device from now on (kept by its /dev/serial/by-id link)"));
    // Held in a shared_ptr so the storage CLI11 writes the arguments into outlives this function,
    // along with the callback that reads them.
    auto assignArguments = std::make_shared<AssignArguments>();
    assign->add_option("port", assignArguments->port, Tr("COM1 to COM9"))->required();
    assign->add_option("device", assignArguments->device, Tr("The device, e.g. /dev/ttyUSB0"))
        ->required();
    assign->callback([&context, assignArguments] { Assign(context, *assignArguments); });

    auto* unassign =
        ports.add_subcommand("unassign", Tr("Make COMn its default device again (/dev/ttyS<n-1>)"));
    auto port = std::make_shared<std::string>();
    unassign->add_option("port", *port, Tr("COM1 to COM9"))->required();
    unassign->callback([&context, port] { Unassign(context, *port); });
}

}  // namespace telikon::cli
