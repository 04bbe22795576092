#include "PortDiscovery.h"

#include <filesystem>
#include <system_error>

namespace telikon {

namespace {

// Follows a chain of links by reading them, never by stat: a stable link's target is what a
// port list names, and a device node must not be touched beyond its name.
std::string ResolvedLinks(const std::string& device) {
    namespace fs = std::filesystem;
    fs::path path(device);
    for (int hops = 0; hops < 16; ++hops) {
        std::error_code error;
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
    if (device.empty()) {
        return std::nullopt;
    }
    const std::string resolved = ResolvedLinks(device);
    for (PortDescription& port : ListPorts()) {
        if (port.device == device || port.device == resolved || port.byId == device) {
            return std::move(port);
        }
    }
    return std::nullopt;
}

std::optional<PortDescription> DescribePort(const std::string& device) {
    const auto discovery = MakeSystemPortDiscovery();
    return discovery ? discovery->Describe(device) : std::nullopt;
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
    if (text.empty()) {
        text = port.driver;
    }
    if (port.serial && !port.serial->empty()) {
        text += (text.empty() ? "(" : " (") + *port.serial + ")";
    }
    return text;
}

}  // namespace telikon
