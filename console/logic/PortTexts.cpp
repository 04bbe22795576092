/*
 * Builds the texts the window shows for serial ports. A detected port is its device and adapter
 * description. A job's port is that same text when discovery found it, its bare device when it is
 * a pseudo-terminal that exists, or its device marked absent.
 */
#include "PortTexts.h"

#include <filesystem>
#include <system_error>

#include "PortDiscovery.h"
#include "PortName.h"

namespace telikon {

std::string PortChoiceText(const PortDescription& port) {
    return port.device + " – " + DescribeAdapter(port);
}

std::string PortText(int number, const PortName& port, const std::vector<PortDescription>& ports) {
    const std::string label = ComPortName(number) + ": ";
    if (const PortDescription* found = FindPort(ports, port.device)) {
        return label + PortChoiceText(*found);
    }
    // A pseudo-terminal (the emulator) is no hardware that discovery lists, and is there.
    std::error_code error;
    // The error_code overload keeps exists from throwing; an error counts as not there.
    if (port.device.starts_with("/dev/pts/") && std::filesystem::exists(port.device, error)) {
        return label + port.device;
    }
    return label + port.device + " – urządzenie nieobecne";
}

}  // namespace telikon
