#pragma once

#include <optional>
#include <string>

namespace telikon {

// A serial port as the system describes it, without opening it (opening raises DTR and resets
// some devices). Unknown details are empty.
struct PortDescription {
    std::string device;               // what is opened: "/dev/ttyUSB0", "\\.\COM4"
    std::optional<std::string> byId;  // a name that survives re-plugging, where there is one
    std::string driver;               // "ftdi_sio", "ch341-uart", "serial"
    std::optional<std::string> vid;   // USB vendor id, four lower-case hex digits: "0403"
    std::optional<std::string> pid;   // USB product id: "6001"
    std::optional<std::string> manufacturer;
    std::optional<std::string> product;
    std::optional<std::string> serial;  // the adapter's own serial number
    bool accessible = false;            // this user may open it
};

}  // namespace telikon
