/*
 * Turns what the user types into a port label and the device to open. A COM name goes through
 * PortForNumber, which checks the TELIKON_COM<n> variable first, then the stored assignment, then
 * the system default. Anything containing a slash or backslash is taken as a device path and
 * labelled by itself.
 */
#include "PortName.h"

#include <cstdlib>

#include "PortAssignments.h"
#include "Texts.h"

namespace telikon {

std::string ComPortName(int number) {
    return "COM" + std::to_string(number);
}

std::string PortEnvironmentVariable(int number) {
    return "TELIKON_" + ComPortName(number);
}

std::optional<std::string> PortDeviceFromEnvironment(int number) {
    const char* device = std::getenv(PortEnvironmentVariable(number).c_str());
    if (device == nullptr || *device == '\0') {
        return std::nullopt;
    }
    return device;
}

PortName PortForNumber(int number) {
    const std::string label = ComPortName(number);
    // Checked before the file is read, so a set variable skips reading the assignments and any
    // report to the receiver.
    if (std::optional<std::string> device = PortDeviceFromEnvironment(number)) {
        return {label, *device};
    }
    return PortForNumber(number, CurrentPortAssignments());
}

PortName PortForNumber(int number, const PortAssignments& assignments) {
    const std::string label = ComPortName(number);
    if (std::optional<std::string> device = PortDeviceFromEnvironment(number)) {
        return {label, *device};
    }
    // For uses at(), which throws outside 1..9, so any other number goes straight to the default
    // device.
    if (number >= 1 && number <= kPortNumbers && !assignments.For(number).empty()) {
        return {label, assignments.For(number)};
    }
    return {label, DefaultPortDevice(number)};
}

std::optional<int> ParseComNumber(std::string_view text) {
    constexpr std::string_view kPrefix = "COM";
    // Exactly four characters ending in 1..9, so "COM10", "COM0" and "COM3 " all fail here.
    if (text.size() != kPrefix.size() + 1 || text.back() < '1' || text.back() > '9') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        // Compared as ASCII, whatever the locale.
        const char c = text[i];
        // Each letter may be upper or lower case independently, so "cOm4" is accepted.
        if (c != kPrefix[i] && c != kPrefix[i] - 'A' + 'a') {
            return std::nullopt;
        }
    }
    // '7' - '0' gives 7.
    return text.back() - '0';
}

PortName PortForDevice(const std::string& path) {
    return {path, path};
}

PortTextStatus ResolvePort(std::string_view text, PortName& port) {
    if (const std::optional<int> number = ParseComNumber(text)) {
        port = PortForNumber(*number);
        return {};
    }
    // Needs a slash or backslash: a bare "ttyUSB0" is rejected rather than opened relative to the
    // current folder.
    if (text.find_first_of("/\\") != std::string_view::npos) {
        port = PortForDevice(std::string(text));
        return {};
    }
    return {PortTextError::NotAPort,
            Format(Tr("'%s' is not a port: give COM1 to COM9 or a device path"), text)};
}

}  // namespace telikon
