#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Status.h"

namespace telikon {

// A serial port as the user names it. `label` is what the log and message texts say ("COM3", or
// the device path when the user gave one); `device` is what is opened.
struct PortName {
    std::string label;
    std::string device;
};

struct PortAssignments;

// "COM<n>": the one spelling of a numbered port's name, in labels, texts and stored assignments.
std::string ComPortName(int number);

// Port n (1..9), labelled "COM<n>": the device named by the environment variable TELIKON_COM<n>
// when it is set (tests and scripts), else the device the user assigned to it, else
// DefaultPortDevice(n). The first form reads the assignments file at every call, so the tool and
// the window always agree with what was stored last.
PortName PortForNumber(int number);
PortName PortForNumber(int number, const PortAssignments& assignments);

// The variable that names port n's device for tests and scripts, "TELIKON_COM<n>", and the
// device it names; nothing when it is unset or empty.
std::string PortEnvironmentVariable(int number);
std::optional<std::string> PortDeviceFromEnvironment(int number);

// The device of port n when nothing else names one: /dev/ttyS<n-1> on POSIX. One definition per
// operating system.
std::string DefaultPortDevice(int number);

// The number of "COM1".."COM9" in any letter case, as the user types it; nothing for anything
// else ("COM0", "COM10", "LPT1", "COM3 "). Every place that reads a COM name asks here.
std::optional<int> ParseComNumber(std::string_view text);

// A device path given by the user; the label is the path itself.
PortName PortForDevice(const std::string& path);

enum class PortTextError {
    None,
    NotAPort,  // neither a numbered port nor a device path
};
using PortTextStatus = Status<PortTextError>;

// The port the user means by `text`: "COM1".."COM9" in any letter case (PortForNumber), or
// anything with a slash, a device path or a link to one such as /dev/serial/by-id/… (PortForDevice;
// "\\.\COM12" on Windows, where the numbered ones end at 9 too). For anything else NotAPort, its
// reason the line the user reads, and `port` untouched.
PortTextStatus ResolvePort(std::string_view text, PortName& port);

}  // namespace telikon
