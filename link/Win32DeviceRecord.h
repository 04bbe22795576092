#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PortDescription.h"

// What Windows' device installer says of one serial port, and the port description made of it.
// Plain text handling, so that it is tested on every system; Win32PortDiscovery.cpp asks SetupAPI.

namespace telikon {

// The USB identity that a device instance id carries. Nothing of it for an id that is no USB
// device's ("ACPI\PNP0501\1") or that is not well formed.
struct InstanceIdUsb {
    std::optional<std::string> vid{};     // four lower-case hex digits: "0403"
    std::optional<std::string> pid{};     // "6001"
    std::optional<std::string> serial{};  // the adapter's own serial number, where it has one
};

// "USB\VID_0403&PID_6001\A10K1234" (a device's own serial number as the last part; Windows puts
// a made-up "5&2A3B4C5D&0&2" there for a device without one) and FTDI's own bus form
// "FTDIBUS\VID_0403+PID_6001+A10K1234A\0000" (the serial number with the channel letter after
// it).
InstanceIdUsb ParseInstanceId(std::string_view id);

// A device's properties as SetupAPI gives them; empty where the device has none.
struct DeviceRecord {
    std::string portName{};      // its registry key's PortName: "COM4"
    std::string instanceId{};    // "USB\VID_0403&PID_6001\A10K1234"
    std::string friendlyName{};  // "USB Serial Port (COM4)"
    std::string description{};   // the driver's description: "USB Serial Port"
    std::string busProduct{};    // the product name the device reports itself: "FT232R USB UART"
    std::string manufacturer{};  // the driver's maker: "FTDI", "(Standard port types)"
    std::string service{};       // the driver's service: "FTSER2K", "Serial"
    bool started = true;         // the driver runs it without a problem
};

// The port a record describes, or nothing when its port name is no COM port ("LPT1", empty).
// The device is opened as "\\.\COMn", as the tool opens COM1 to COM9 itself.
std::optional<PortDescription> DescribeRecord(const DeviceRecord& record);

}  // namespace telikon
