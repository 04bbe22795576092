#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Clock.h"
#include "ConsoleLog.h"
#include "MessageBoxSink.h"
#include "PortName.h"
#include "SerialPort.h"

namespace telikon {

// The longest version reply; the buffer holds one more byte for the closing 0.
inline constexpr std::size_t kVersionReplyMax = 10;
using VersionReply = std::array<std::uint8_t, kVersionReplyMax + 1>;

// One line (ending in "\r\n") that tells the user in plain Polish why `device` did not open.
std::string DescribeOpenError(PortOpenError error, const std::string& device);

// The console's one connection to a module: a serial port opened for one module operation, the
// byte-level primitives (paced write, write and pause, bounded read, input drain) and the link
// commands built on them (block write, block read, version request, restart).
//
// Not thread-safe: one operation at a time, all calls from the thread that runs it (the GUI runs
// operations on a worker thread).
//
// Message boxes: the sink given to Open receives the port-level boxes ("Getcommstate ERROR",
// "Błąd ustawienia portu !" from Configure, "Write error" from ReadBlock) until Close. "Write
// error" is shown at most once per Open, however many bytes fail: a hung-up line would otherwise
// raise one box per byte.
class SerialLink {
  public:
    // The operating system's serial ports and the machine's monotonic clock.
    SerialLink();
    // Ports from `factory` (one per Open) and time from `clock`, which must outlive the link.
    SerialLink(SerialPortFactory factory, Clock& clock);
    virtual ~SerialLink();

    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Port primitives.

    // Opens and configures `port.device` with the module's line settings, DTR raised, RTS low.
    // False when the device did not open (see LastOpenError); nothing is shown then.
    bool Open(const PortName& port, MessageBoxSink& messages);
    // Why the last Open failed; PortOpenError::None after a successful one.
    PortOpenError LastOpenError() const { return lastOpenError_; }
    bool IsOpen() const { return port_ != nullptr; }
    // Writes the line settings; failures are shown in message boxes and do not stop the open.
    // Always true.
    bool Configure(std::uint32_t baudRate);
    // Reads and discards up to 64 bytes (on a silent line this waits 740 ms); clears `pending`.
    void DrainInput();
    // Writes one byte and returns 1.2 character times (10 ms) after the moment just before the
    // write, by sleeping. True when the write succeeded.
    bool SendPacedByte(std::uint8_t value);
    // Writes one byte, then pauses 20 ms whether or not it was written. True when it was.
    bool SendByteAndPause(std::uint8_t value);
    // One read of up to `maxBytes`, bounded by 100 + 10 x maxBytes ms. Returns the count received.
    std::size_t ReadBytes(std::uint8_t* buffer, std::size_t maxBytes);
    // Microseconds since the counter value `start`.
    double ElapsedUs(std::int64_t start);
    // Sleeps on the link's clock.
    void Pause(std::chrono::milliseconds duration);
    void Close();

    // Link commands. Each sets `pending` at its start; see IsPending.

    // Sends the block-write frame and `count` data bytes, paced; stops at the first byte that
    // cannot be written, leaving `pending` set.
    void WriteBlock(const std::uint8_t* data, std::uint8_t count, std::uint16_t address);
    // Sends the block-read frame and reads count + 1 bytes, at most 8 tries with no drain or
    // pause between them. On a reply of exactly count + 1 bytes whose 8-bit sum is 0, copies the
    // count data bytes to `destination` and returns true; otherwise leaves it untouched.
    bool ReadBlock(std::uint8_t* destination, std::uint8_t count, std::uint16_t address);
    // Sends "v" and reads up to 10 bytes into `reply`, followed by a 0 byte. Clears `pending`
    // when at least one byte came.
    void RequestVersion(VersionReply& reply);
    // Sends "x!!!\r", 20 ms after each byte; write failures are ignored, nothing is read.
    void SendRestart();

    // True when the reply starts with "TELIKv".
    static bool IsModuleReply(const VersionReply& reply);
    // Opens the port and makes up to 4 attempts to get a module's version reply, logging and
    // showing what the user needs to know. True when a module answered: the port stays open
    // and `reply` holds the answer. False with the port closed otherwise.
    bool ConnectToModule(const PortName& port, ConsoleLog& log, MessageBoxSink& messages,
                         VersionReply& reply);

    // True while a command runs and after one that did not complete; false after one that
    // completed and after every DrainInput.
    bool IsPending() const { return pending != 0; }

  private:
    bool WriteOneByte(std::uint8_t value);
    void ShowMessage(const char* text);

    SerialPortFactory factory_;
    Clock& clock_;
    std::unique_ptr<SerialPort> port_;
    MessageBoxSink* messages_ = nullptr;
    PortOpenError lastOpenError_ = PortOpenError::None;
    bool writeErrorShown_ = false;

    std::uint8_t pending = 0;
    std::int64_t counterFrequency = 0;  // clock counts per second; the clock counts microseconds
    std::int64_t byteStart = 0;         // counter just before the current paced byte was written
    double elapsed = 0.0;               // µs since byteStart, as last measured by the pacing
    double characterTime = 0.0;         // µs per character on the line (10 bit times)
};

}  // namespace telikon
