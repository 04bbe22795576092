/*
 * Linux port discovery and hot-plug notice through libudev. ListPorts scans the tty subsystem and
 * keeps devices that have a node, a parent device and a type other than 0. Each is described from
 * its node, the first driver up its parent chain, its USB ancestor's attributes, a by-id link and
 * a permission check on the node's mode bits, and the list is sorted by SortByDeviceName.
 * UdevPortMonitor subscribes to udev events for tty and reports whether an add, remove or change
 * arrived. UdevDeleter releases every udev handle through the unref call of its type.
 */
#include <libudev.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "PortDiscovery.h"

namespace telikon {

namespace {

constexpr std::string_view kByIdFolder = "/dev/serial/by-id/";

// One deleter serves all four handle types; overload resolution picks the matching unref.
struct UdevDeleter {
    void operator()(udev* handle) const { udev_unref(handle); }
    void operator()(udev_enumerate* handle) const { udev_enumerate_unref(handle); }
    void operator()(udev_device* handle) const { udev_device_unref(handle); }
    void operator()(udev_monitor* handle) const { udev_monitor_unref(handle); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// Removes trailing whitespace only and keeps leading spaces; null gives an empty string.
std::string Trimmed(const char* text) {
    if (text == nullptr) {
        return {};
    }
    std::string value(text);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
        value.pop_back();
    }
    return value;
}

std::optional<std::string> Attribute(udev_device* device, const char* name) {
    std::string value = Trimmed(udev_device_get_sysattr_value(device, name));
    // A value that is empty after trimming is treated as absent.
    if (value.empty()) {
        return std::nullopt;
    }
    return value;
}

// Four lower-case hexadecimal digits, or nothing for anything else a device claims.
std::optional<std::string> UsbId(udev_device* device, const char* name) {
    std::optional<std::string> value = Attribute(device, name);
    // "04D8" becomes "04d8"; "0x0403" (six characters) or "04G3" gives nothing.
    if (!value || value->size() != 4 ||
        !std::all_of(value->begin(), value->end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; })) {
        return std::nullopt;
    }
    std::transform(value->begin(), value->end(), value->begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
}

// The first driver bound on the way from the terminal up to the hardware: the serial driver of
// a USB adapter's port, the 8250 driver of a built-in port.
std::string DriverOf(udev_device* device) {
    // Starts at the parent, so a driver bound to the tty device itself is never the answer.
    for (udev_device* at = udev_device_get_parent(device); at != nullptr;
         at = udev_device_get_parent(at)) {
        if (const char* driver = udev_device_get_driver(at); driver != nullptr && *driver != '\0') {
            return driver;
        }
    }
    return {};
}

// The stable link from the device's DEVLINKS (the udev database), else from a look into the
// by-id folder: without a database (a fresh container, a test bed) the links still exist.
std::optional<std::string> ByIdLink(udev_device* device, const std::string& node) {
    std::istringstream links(Trimmed(udev_device_get_property_value(device, "DEVLINKS")));
    // DEVLINKS is split on whitespace, and the first link in the by-id folder wins.
    for (std::string link; links >> link;) {
        if (link.starts_with(kByIdFolder)) {
            return link;
        }
    }
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> found;
    // Any error ends the scan, including a by-id folder that does not exist.
    for (fs::directory_iterator entry(std::string(kByIdFolder), error), end; !error && entry != end;
         entry.increment(error)) {
        if (!entry->is_symlink(error)) {
            continue;
        }
        const fs::path target = fs::read_symlink(entry->path(), error);
        if (error) {
            continue;
        }
        const fs::path resolved =
            (target.is_absolute() ? target : entry->path().parent_path() / target)
                .lexically_normal();
        // Compared lexically with the node path; nothing is resolved through stat.
        if (resolved == node) {
            found.push_back(entry->path().string());
        }
    }
    if (found.empty()) {
        return std::nullopt;
    }
    // Several links to one node are sorted, so the same one is chosen on every listing.
    std::sort(found.begin(), found.end());
    return found.front();
}

bool InGroup(gid_t group) {
    if (getegid() == group) {
        return true;
    }
    // Called first with 0 to learn how many supplementary groups there are.
    const int count = getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = getgroups(count, groups.data());
    // Searches only the entries actually returned, which may be fewer than counted.
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Told from the node's owner, group and mode, as the kernel would decide an open for reading
// and writing; no open, which would raise DTR.
bool MayOpen(const std::string& node) {
    struct stat info {};
    // A node that cannot be examined counts as not accessible.
    if (::stat(node.c_str(), &info) != 0) {
        return false;
    }
    const uid_t user = geteuid();
    // The effective root user passes regardless of mode bits.
    if (user == 0) {
        return true;
    }
    // Only one class counts, as in the kernel. For mode 0660 root:dialout, a member of dialout
    // needs the group bits and passes, while anyone else needs the other bits and fails.
    mode_t needed = S_IROTH | S_IWOTH;
    if (info.st_uid == user) {
        needed = S_IRUSR | S_IWUSR;
    } else if (InGroup(info.st_gid)) {
        needed = S_IRGRP | S_IWGRP;
    }
    return (info.st_mode & needed) == needed;
}

// A terminal with hardware behind it: virtual consoles, pseudo-terminals and the console sit
// under /sys/devices/virtual and have no parent device; a built-in port name that the kernel
// keeps for hardware that may not exist reports its type as unknown (0).
bool IsHardwarePort(udev_device* device) {
    // Devices without a parent (consoles, pseudo-terminals) are dropped.
    if (udev_device_get_parent(device) == nullptr) {
        return false;
    }
    const std::optional<std::string> type = Attribute(device, "type");
    // A missing type attribute still counts as hardware; only "0" is rejected.
    return !(type && *type == "0");
}

std::optional<PortDescription> DescribeDevice(udev_device* device) {
    // A tty without a device node cannot be opened, so it is not listed.
    const char* node = udev_device_get_devnode(device);
    if (node == nullptr || !IsHardwarePort(device)) {
        return std::nullopt;
    }
    PortDescription port;
    port.device = node;
    port.byId = ByIdLink(device, port.device);
    port.driver = DriverOf(device);
    // Ports without a USB ancestor keep vid, pid, manufacturer, product and serial empty.
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(device, "usb", "usb_device")) {
        port.vid = UsbId(usb, "idVendor");
        port.pid = UsbId(usb, "idProduct");
        port.manufacturer = Attribute(usb, "manufacturer");
        port.product = Attribute(usb, "product");
        port.serial = Attribute(usb, "serial");
    }
    port.accessible = MayOpen(port.device);
    return port;
}

class UdevPortDiscovery final : public PortDiscovery {
  public:
    std::vector<PortDescription> ListPorts() override {
        std::vector<PortDescription> ports;
        // A fresh udev context per listing; if it cannot be made the list is empty and no error is
        // reported.
        UdevPtr<udev> context(udev_new());
        if (!context) {
            return ports;
        }
        UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
        // A failure in setting up or running the scan also yields an empty list.
        if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
            udev_enumerate_scan_devices(enumeration.get()) < 0) {
            return ports;
        }
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
            // A device can vanish between the scan and this lookup; it is skipped.
            UdevPtr<udev_device> device(
                udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
            if (!device) {
                continue;
            }
            if (auto port = DescribeDevice(device.get())) {
                ports.push_back(std::move(*port));
            }
        }
        SortByDeviceName(ports);
        return ports;
    }
};

class UdevPortMonitor final : public PortMonitor {
  public:
    // Must succeed before Handle or TakeChanges is used, since both use monitor_ directly;
    // MakeSystemPortMonitor discards a monitor that failed here.
    bool Start() {
        context_.reset(udev_new());
        if (!context_) {
            return false;
        }
        monitor_.reset(udev_monitor_new_from_netlink(context_.get(), "udev"));
        return monitor_ &&
               udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "tty", nullptr) >=
                   0 &&
               udev_monitor_enable_receiving(monitor_.get()) >= 0 &&
               udev_monitor_get_fd(monitor_.get()) >= 0;
    }

    int Handle() const override { return udev_monitor_get_fd(monitor_.get()); }

    bool TakeChanges() override {
        // The descriptor is non-blocking: receiving ends when nothing more is queued.
        bool changed = false;
        // Drains every queued event even after a change is seen, so the descriptor does not stay
        // readable; each device is released at the end of its turn.
        while (UdevPtr<udev_device> device{udev_monitor_receive_device(monitor_.get())}) {
            const char* action = udev_device_get_action(device.get());
            // An event without an action counts as a change; other actions such as bind do not.
            changed = changed || action == nullptr || std::strcmp(action, "add") == 0 ||
                      std::strcmp(action, "remove") == 0 || std::strcmp(action, "change") == 0;
        }
        return changed;
    }

  private:
    UdevPtr<udev> context_;
    UdevPtr<udev_monitor> monitor_;
};

}  // namespace

std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery() {
    return std::make_unique<UdevPortDiscovery>();
}

std::unique_ptr<PortMonitor> MakeSystemPortMonitor() {
    auto monitor = std::make_unique<UdevPortMonitor>();
    // A failed Start yields null, so callers see no monitor rather than one that cannot report.
    if (!monitor->Start()) {
        return nullptr;
    }
    return monitor;
}

}  // namespace telikon
