#pragma once

#include <termios.h>

#include <filesystem>

#include "SerialPort.h"

namespace telikon {

// Whether the character device MAJOR:MINOR (Linux numbering) is a line a module can hang on: a
// device the kernel files under the tty subsystem (looked up in the sysfs tree at `sysfsRoot`),
// or the slave side of a pseudo-terminal, which sysfs does not list. Never the process's own
// terminal, the console, a virtual console or the pseudo-terminal multiplexer, which are ttys
// too but no serial line.
bool IsSerialTerminalDevice(unsigned major, unsigned minor, const std::filesystem::path& sysfsRoot);

// A serial device on POSIX through termios. Non-blocking descriptor with poll-based waits, so
// every call keeps to its time limit and a vanished device ends a wait at once.
class PosixSerialPort final : public SerialPort {
  public:
    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    PortOpenError Open(const std::string& device) override;
    bool ReadSettings() override;
    bool WriteLineSettings(const LineSettings& settings) override;
    bool SetModemLines(bool dtr, bool rts) override;
    bool WriteByte(std::uint8_t value, std::chrono::milliseconds limit) override;
    std::size_t Read(std::uint8_t* buffer, std::size_t count,
                     std::chrono::milliseconds timeout) override;
    void Close() override;

  private:
    int fd_ = -1;
    termios base_{};
    // The settings the terminal had when we opened it, put back at Close.
    termios found_{};
    bool foundValid_ = false;
};

}  // namespace telikon
