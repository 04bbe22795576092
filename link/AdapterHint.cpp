#include "AdapterHint.h"

#include "PortAssignments.h"
#include "PortDiscovery.h"
#include "PortName.h"

namespace telikon {

namespace {

// "FTDI FT232R USB UART, A10K1234": the adapter's serial number after a comma, for the hint
// stands in brackets itself.
std::string AdapterName(const PortDescription& port) {
    PortDescription unnumbered = port;
    unnumbered.serial.reset();
    std::string name = DescribeAdapter(unnumbered);
    if (port.serial && !port.serial->empty()) {
        name += ", " + *port.serial;
    }
    return name;
}

// The number to offer for the adapter: the one the user tried, else the first one nothing is
// assigned to.
std::string NumberToAssign(const PortName& tried, const PortAssignments& assignments) {
    if (const std::optional<int> number = ParseComNumber(tried.label)) {
        return ComPortName(*number);
    }
    for (int n = 1; n <= kPortNumbers; ++n) {
        if (assignments.For(n).empty()) {
            return ComPortName(n);
        }
    }
    return "COMn";
}

std::string ToolTail(const PortDescription& port, const PortName& tried,
                     const PortAssignments& assignments) {
    if (const std::optional<int> number = ComNumberOf(port, assignments)) {
        const std::string com = ComPortName(*number);
        return "to port " + com + " (-p " + com + ").";
    }
    if (!ComNumbersAssignable()) {
        // Windows numbers the port itself; a number past COM9 is opened by its device name.
        return "to port " + port.device + " (-p " + port.device + ").";
    }
    // No full stop: the command is copied as it stands.
    return "przypisz go poleceniem telikon ports assign " + NumberToAssign(tried, assignments) +
           " " + port.device;
}

}  // namespace

bool AnotherPortMayBeRight(OperationFailure failure) {
    return failure == OperationFailure::PortNotOpened || failure == OperationFailure::NoConnection;
}

std::optional<std::string> AdapterHint(const PortName& tried,
                                       const std::vector<PortDescription>& ports,
                                       const PortAssignments& assignments, HintAudience audience) {
    const PortDescription* triedPort = FindPort(ports, tried.device);
    for (const PortDescription& port : ports) {
        // A USB adapter, and not the one just tried.
        if (!port.vid || &port == triedPort) {
            continue;
        }
        const std::string tail = audience == HintAudience::Window
                                     ? "przypisz go w menu Port COM."
                                     : ToolTail(port, tried, assignments);
        return "Wykryto adapter " + port.device + " (" + AdapterName(port) + "): " + tail + "\r\n";
    }
    return std::nullopt;
}

}  // namespace telikon
