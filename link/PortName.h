#pragma once

#include <string>

namespace telikon {

// A serial port as the user names it. `label` is what the log and message texts say ("COM3", or
// the device path when the user gave one); `device` is what is opened.
struct PortName {
    std::string label;
    std::string device;
};

struct PortAssignments;

// Port n (1..9), labelled "COM<n>": the device named by the environment variable TELIKON_COM<n>
// when it is set (tests and scripts), else the device the user assigned to it, else
// DefaultPortDevice(n). The first form reads the assignments file at every call, so the tool and
// the window always agree with what was stored last.
PortName PortForNumber(int number);
PortName PortForNumber(int number, const PortAssignments& assignments);

// The device of port n when nothing else names one: /dev/ttyS<n-1> on POSIX. One definition per
// operating system.
std::string DefaultPortDevice(int number);

// A device path given by the user; the label is the path itself.
PortName PortForDevice(const std::string& path);

}  // namespace telikon
