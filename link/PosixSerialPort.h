#pragma once

#include <termios.h>

#include "SerialPort.h"

namespace telikon {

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
};

}  // namespace telikon
