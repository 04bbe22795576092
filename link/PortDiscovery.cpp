/*
 * Matches a name the user gives against the system's port list, and turns a listed port back into
 * a COM number and a readable label. FindPort first tries exact matches on the node or the stable
 * link, and only then follows links by reading them. Describe, DescribePort and ComNumberOf
 * therefore share one idea of which port a name means. DescribePort builds a fresh discovery and
 * list on every call, and first turns a COM name into its device through PortForNumber.
 */
#include "PortDiscovery.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "PortAssignments.h"
#include "PortName.h"

namespace telikon {

namespace {

// Follows a chain of links by reading them, never by stat: a stable link's target is what a
// port list names, and a device node must not be touched beyond its name.
std::string ResolvedLinks(const std::string& device) {
    namespace fs = std::filesystem;
    // Bounded to 16 hops so that a cycle of links ends. Example: /dev/serial/by-id/usb-X pointing
    // to ../../ttyUSB0 becomes /dev/serial/by-id/../../ttyUSB0, normalised to /dev/ttyUSB0.
    fs::path path(device);
    for (int hops = 0; hops < 16; ++hops) {
        std::error_code error;
        // Stops at the first name that is no link, or at any error, and returns the last path
        // reached.
        if (!fs::is_symlink(fs::symlink_status(path, error)) || error) {
            break;
        }
        const fs::path target = fs::read_symlink(path, error);
        if (error) {
            break;
        }
        path = (target.is_absolute() ? target : path.parent_path() / target).lexically_normal();
    }
    return path.string();
}

}  // namespace

std::optional<PortDescription> PortDiscovery::Describe(const std::string& device) {
    // Lists every port anew on each call and returns a copy of the match.
    const std::vector<PortDescription> ports = ListPorts();
    if (const PortDescription* port = FindPort(ports, device)) {
        return *port;
    }
    return std::nullopt;
}

void SortByDeviceName(std::vector<PortDescription>& ports) {
    std::sort(ports.begin(), ports.end(), [](const PortDescription& a, const PortDescription& b) {
        // Length first: "ttyS2" (5 characters) sorts before "ttyS10" (6); equal lengths compare as
        // text.
        if (a.device.size() != b.device.size()) {
            return a.device.size() < b.device.size();
        }
        return a.device < b.device;
    });
}

const PortDescription* FindPort(const std::vector<PortDescription>& ports,
                                const std::string& device) {
    // An empty name matches nothing and is never resolved on disk.
    if (device.empty()) {
        return nullptr;
    }
    for (const PortDescription& port : ports) {
        // byId compares false while it holds nothing, so only ports with a stable link can match
        // through it.
        if (port.device == device || port.byId == device) {
            return &port;
        }
    }
    // Reached only when no direct match exists, so a listed node or stable link never reaches the
    // filesystem.
    const std::string resolved = ResolvedLinks(device);
    for (const PortDescription& port : ports) {
        if (port.device == resolved) {
            return &port;
        }
    }
    return nullptr;
}

std::optional<PortDescription> DescribePort(const std::string& name) {
    const auto discovery = MakeSystemPortDiscovery();
    if (!discovery) {
        return std::nullopt;
    }
    // "com3" gives 3 and the device that opens COM3 now; any other name is looked up as given.
    const std::optional<int> number = ParseComNumber(name);
    return discovery->Describe(number ? PortForNumber(*number).device : name);
}

std::optional<int> ComNumberOf(const PortDescription& port, const PortAssignments& assignments) {
    // Counts upward, so the lowest of several matching numbers wins.
    for (int n = 1; n <= kPortNumbers; ++n) {
        const std::string device = PortForNumber(n, assignments).device;
        // Assignments often store the stable link rather than the node, so both are compared.
        if (device == port.device || (port.byId && device == *port.byId)) {
            return n;
        }
    }
    return std::nullopt;
}

std::string DescribeAdapter(const PortDescription& port) {
    std::string text;
    const auto add = [&text](const std::optional<std::string>& piece) {
        if (piece && !piece->empty()) {
            text += (text.empty() ? "" : " ") + *piece;
        }
    };
    add(port.manufacturer);
    // A product name often repeats its maker's ("FTDI" "FTDI FT232R USB UART").
    if (port.product && port.manufacturer && port.product->starts_with(*port.manufacturer)) {
        text = *port.product;
    } else {
        add(port.product);
    }
    // Without maker or product the driver name stands in, for example "8250".
    if (text.empty()) {
        text = port.driver;
    }
    if (port.serial && !port.serial->empty()) {
        // The serial number is appended in parentheses; with no other text it stands alone as
        // "(A10K1234)".
        text += (text.empty() ? "(" : " (") + *port.serial + ")";
    }
    return text;
}

}  // namespace telikon
