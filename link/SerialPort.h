#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace telikon {

// Why a port did not open. Each maps to one plain reason shown to the user.
enum class PortOpenError {
    None,
    NoSuchDevice,      // nothing by that name, or no hardware behind it
    PermissionDenied,  // the user may not open the device
    Busy,              // another program (or this one) holds the port
    NotASerialPort,    // it exists but is not a terminal device
    Other,
};

enum class Parity { None, Odd, Even };
enum class StopBits { One, Two };
enum class FlowControl { None, Hardware, Software };

// The line settings a port is given. The defaults are the module's: 1200 baud, 8N1, no flow
// control, receiver on.
struct LineSettings {
    std::uint32_t baudRate = 1200;
    int dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    FlowControl flowControl = FlowControl::None;
};

// One serial device as the operating system offers it. A port object serves one Open..Close
// span; every call other than Open is made only while it is open. Implementations never block
// longer than the limits they are given.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Opens an existing device for exclusive reading and writing.
    virtual PortOpenError Open(const std::string& device) = 0;

    // Takes the device's current settings as the base that WriteLineSettings changes. False when
    // the device cannot report them; the base is then empty.
    virtual bool ReadSettings() = 0;

    // Puts the line into raw mode with the given settings on top of the base. False when the
    // device refused them.
    virtual bool WriteLineSettings(const LineSettings& settings) = 0;

    // Sets DTR and RTS. False when the device has no modem lines (a pseudo-terminal), which is
    // no error.
    virtual bool SetModemLines(bool dtr, bool rts) = 0;

    // Hands one byte to the device. False when it was not taken within `limit` or the device is
    // gone.
    virtual bool WriteByte(std::uint8_t value, std::chrono::milliseconds limit) = 0;

    // Reads until `count` bytes came or `timeout` passed since the call, and returns how many
    // came. Returns at once with what came when the device is gone.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t count,
                             std::chrono::milliseconds timeout) = 0;

    virtual void Close() = 0;
};

// Makes a fresh, closed port object. The link asks for one at every open, so tests can hand out
// fakes and each operating system its own implementation.
using SerialPortFactory = std::function<std::unique_ptr<SerialPort>()>;

// The operating system's serial ports (termios on POSIX, the communications API on Windows).
std::unique_ptr<SerialPort> MakeSystemSerialPort();

// The line (ending in "\r\n") that tells the user in plain Polish why the system refused
// `device` to them and what to do about it: the remedy differs from one system to the next.
std::string PermissionDeniedReason(const std::string& device);

}  // namespace telikon
