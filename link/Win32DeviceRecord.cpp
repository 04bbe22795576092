#include "Win32DeviceRecord.h"

#include <algorithm>
#include <charconv>

#include "PortName.h"

namespace telikon {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (Lower(c) >= 'a' && Lower(c) <= 'f');
}

// Compared as ASCII, whatever the locale: instance ids ignore letter case.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return Lower(a) == Lower(b); });
}

// "VID_0403" with `tag` "VID_": "0403"; nothing unless exactly four hex digits follow.
std::optional<std::string> UsbId(std::string_view piece, std::string_view tag) {
    if (!StartsWithIgnoringCase(piece, tag) || piece.size() != tag.size() + 4 ||
        !std::all_of(piece.begin() + tag.size(), piece.end(), IsHexDigit)) {
        return std::nullopt;
    }
    std::string id(piece.substr(tag.size()));
    std::transform(id.begin(), id.end(), id.begin(), Lower);
    return id;
}

// Splits at the first `separator`: the part before it, and `rest` keeps what follows (empty, and
// `found` false, when there is none).
std::string_view Take(std::string_view& rest, char separator, bool& found) {
    const std::size_t at = rest.find(separator);
    found = at != std::string_view::npos;
    const std::string_view piece = rest.substr(0, at);
    rest = found ? rest.substr(at + 1) : std::string_view{};
    return piece;
}

// Windows makes up an instance part with '&' in it for a device without a serial number of its
// own; anything with characters that no serial number has is no serial number either.
bool IsOwnSerial(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c > ' ' && c < 0x7f && c != '&' && c != '\\' && c != '+';
    });
}

std::string Trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// The number of "COM4" (any letter case), or nothing for "LPT1", "COM", "COM04", "COM0".
std::optional<int> ComPortNumber(std::string_view name) {
    if (!StartsWithIgnoringCase(name, "COM") || name.size() < 4 || name.size() > 6 ||
        name[3] == '0') {
        return std::nullopt;
    }
    int number = 0;
    const char* end = name.data() + name.size();
    const auto [at, error] = std::from_chars(name.data() + 3, end, number);
    if (error != std::errc{} || at != end || number < 1) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> Present(std::string text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(std::move(text));
}

}  // namespace

InstanceIdUsb ParseInstanceId(std::string_view id) {
    std::string_view rest = id;
    bool found = false;
    const std::string_view bus = Take(rest, '\\', found);
    // The FTDI bus driver joins the ids and the serial number with '+' in one part.
    const bool ftdi = StartsWithIgnoringCase(bus, "FTDIBUS") && bus.size() == 7;
    if (!found || !(ftdi || (StartsWithIgnoringCase(bus, "USB") && bus.size() == 3))) {
        return {};
    }
    const std::string_view hardware = Take(rest, '\\', found);
    if (!found || rest.empty() || rest.find('\\') != std::string_view::npos) {
        return {};
    }
    std::string_view ids = hardware;
    bool more = false;
    const char separator = ftdi ? '+' : '&';
    InstanceIdUsb usb;
    usb.vid = UsbId(Take(ids, separator, more), "VID_");
    usb.pid = UsbId(Take(ids, separator, more), "PID_");
    if (!usb.vid || !usb.pid) {
        return {};
    }
    std::string_view serial;
    if (ftdi) {
        // The serial number, then the letter of the chip's channel: "A10K1234" "A".
        serial = ids;
        if (!more || serial.size() < 2 || serial.back() < 'A' || serial.back() > 'H') {
            return {usb.vid, usb.pid, std::nullopt};
        }
        serial.remove_suffix(1);
    } else {
        // One interface of a composite device ("&MI_00") has a made-up instance part.
        serial = more ? std::string_view{} : rest;
    }
    if (IsOwnSerial(serial)) {
        usb.serial = std::string(serial);
    }
    return usb;
}

std::optional<PortDescription> DescribeRecord(const DeviceRecord& record) {
    const std::string portName = Trimmed(record.portName);
    const std::optional<int> number = ComPortNumber(portName);
    if (!number) {
        return std::nullopt;
    }
    const std::string com = ComPortName(*number);
    PortDescription port;
    port.device = "\\\\.\\" + com;
    port.driver = Trimmed(record.service);
    InstanceIdUsb usb = ParseInstanceId(Trimmed(record.instanceId));
    port.vid = std::move(usb.vid);
    port.pid = std::move(usb.pid);
    port.serial = std::move(usb.serial);
    // "(Standard port types)" is the name of a group of drivers, not of a maker.
    const std::string maker = Trimmed(record.manufacturer);
    if (!maker.starts_with('(')) {
        port.manufacturer = Present(maker);
    }
    // The device's own product name, else the driver's name for it without the "(COM4)" that
    // Windows adds for the user.
    std::string product = Trimmed(record.busProduct);
    if (product.empty()) {
        product = Trimmed(record.friendlyName);
        if (const std::string suffix = " (" + portName + ")"; product.ends_with(suffix)) {
            product.resize(product.size() - suffix.size());
        } else if (product.empty() || product.find("(COM") != std::string::npos) {
            product = Trimmed(record.description);
        }
    }
    port.product = Present(Trimmed(product));
    port.accessible = record.started;
    return port;
}

}  // namespace telikon
