#pragma once

#include <string>

namespace telikon {

// A serial port as the user names it. `label` is what the log and message texts say ("COM3", or
// the device path when the user gave one); `device` is what is opened.
struct PortName {
    std::string label;
    std::string device;
};

// Port n (1..9): the device named by the environment variable TELIKON_COM<n> when it is set,
// else /dev/ttyS<n-1>. The label is "COM<n>".
PortName PortForNumber(int number);

// The device of port n when nothing else names one: /dev/ttyS<n-1> on POSIX. One definition per
// operating system.
std::string DefaultPortDevice(int number);

// A device path given by the user; the label is the path itself.
PortName PortForDevice(const std::string& path);

}  // namespace telikon
