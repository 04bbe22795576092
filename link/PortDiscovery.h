#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PortDescription.h"

// A serial port's identity: which listed port a name means, which COM number opens it, and how
// the user is told about it.

namespace telikon {

// The serial ports the system knows, described without opening any of them. One implementation
// per operating system; MakeSystemPortDiscovery picks it.
class PortDiscovery {
  public:
    virtual ~PortDiscovery() = default;

    // Every serial port with something behind it, ordered by device name. Virtual consoles and
    // built-in port names without hardware are left out.
    virtual std::vector<PortDescription> ListPorts() = 0;

    // The port that `device` names (as FindPort takes it), or nothing when it is no port of the
    // list.
    virtual std::optional<PortDescription> Describe(const std::string& device);
};

// Tells when ports come and go. The window watches Handle() for readability on its event loop
// and then calls TakeChanges(); nothing here waits or runs a thread.
class PortMonitor {
  public:
    virtual ~PortMonitor() = default;

    // A descriptor that becomes readable when the system reports a change.
    virtual int Handle() const = 0;

    // Takes the pending reports; true when a serial port came or went among them.
    virtual bool TakeChanges() = 0;
};

// Orders `ports` as ListPorts returns them: by device name, a shorter name first, so that ttyS2
// comes before ttyS10 and COM2 before COM10.
void SortByDeviceName(std::vector<PortDescription>& ports);

// The system's discovery: udev on Linux, SetupAPI on Windows; each system has a file of its own
// that defines these two.
std::unique_ptr<PortDiscovery> MakeSystemPortDiscovery();
// Null where the system offers no way to be told (or refused one, as a container may).
std::unique_ptr<PortMonitor> MakeSystemPortMonitor();

struct PortAssignments;

// The port of `ports` that `device` names: its node, its stable link, or a chain of links that
// ends at its node (a by-path link, one of the user's own). Null when it names none. Links are
// read, never opened: a device node is not touched beyond its name.
const PortDescription* FindPort(const std::vector<PortDescription>& ports,
                                const std::string& device);

// The system's description of the port that `name` names: "COM3" (the device that opens COM3
// now), a device node or a link to one.
std::optional<PortDescription> DescribePort(const std::string& name);

// The COM number that opens `port` now, taking the environment, the assignments and the defaults
// in the order PortForNumber does; the lowest when several do.
std::optional<int> ComNumberOf(const PortDescription& port, const PortAssignments& assignments);

// "FTDI FT232R USB UART (A10K1234)": maker, product and serial number as far as known, else the
// driver's name.
std::string DescribeAdapter(const PortDescription& port);

}  // namespace telikon
