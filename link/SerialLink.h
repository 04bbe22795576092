#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Clock.h"
#include "OperationEvents.h"
#include "OperationResult.h"
#include "PortName.h"
#include "SerialPort.h"
#include "Status.h"

namespace telikon {

// The longest version reply; the buffer holds one more byte for the closing 0.
inline constexpr std::size_t kVersionReplyMax = 10;
using VersionReply = std::array<std::uint8_t, kVersionReplyMax + 1>;

// One line (ending in "\r\n") that tells the user in plain Polish why `device` did not open.
std::string DescribeOpenError(PortOpenError error, const std::string& device);

using OpenStatus = Status<PortOpenError>;

// The console's one connection to a module: a serial port opened for one module operation, the
// byte-level primitives (paced write, write and pause, bounded read, input drain) and the link
// commands built on them (block write, block read, version request, restart).
//
// Not thread-safe: one operation at a time, all calls from the thread that runs it (the GUI runs
// operations on a worker thread).
//
// Alerts: the events given to Open receive the port-level alerts ("Getcommstate ERROR", "Błąd
// ustawienia portu !", "Write error") until Close. "Write error" is shown at most once per Open,
// however many bytes fail: a hung-up line would otherwise raise one box per byte.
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
    // On failure nothing is shown; the status says why, its reason is the log line for it.
    OpenStatus Open(const PortName& port, OperationEvents& events);
    bool IsOpen() const { return port_ != nullptr; }
    // Writes the line settings; failures are shown as alerts and do not stop the open.
    void Configure(std::uint32_t baudRate);
    // Reads and discards everything the module sends for 740 ms, and on after that while bytes
    // keep coming, until the line has been quiet for a few character times; clears `pending`.
    // False when the line never fell quiet: bytes came without a pause until the drain gave up,
    // seconds longer than the longest reply a module sends.
    bool DrainInput();
    // Writes one byte and returns 1.2 character times (10 ms) after the moment just before the
    // write, by sleeping. True when the write succeeded.
    bool SendPacedByte(std::uint8_t value);
    // Writes one byte, then pauses 20 ms whether or not it was written. True when it was.
    bool SendByteAndPause(std::uint8_t value);
    // One read of up to `maxBytes`, bounded by 100 + 10 x maxBytes ms. Returns the count received.
    std::size_t ReadBytes(std::uint8_t* buffer, std::size_t maxBytes);
    // Sleeps on the link's clock.
    void Pause(std::chrono::milliseconds duration);
    void Close();

    // Link commands. Each sets `pending` at its start; see IsPending.

    // Sends the block-write frame and `count` data bytes, paced; stops at the first byte that
    // cannot be written, leaving `pending` set.
    void WriteBlock(const std::uint8_t* data, std::uint8_t count, std::uint16_t address);
    // Sends the block-read frame and reads count + 1 bytes, at most 8 tries. A reply counts only
    // when it is exactly count + 1 bytes with nothing following within a character time and its
    // 8-bit sum is 0; then the count data bytes go to `destination` and the result is true.
    // After a failed try the line is let fall quiet before the next, so that the tail of a late
    // reply is never read as the head of the next one. `destination` is untouched on failure.
    bool ReadBlock(std::uint8_t* destination, std::uint8_t count, std::uint16_t address);
    // Sends "v" and reads up to 10 bytes into `reply`, followed by a 0 byte. Clears `pending`
    // when at least one byte came.
    void RequestVersion(VersionReply& reply);
    // Sends "x!!!\r", 20 ms after each byte, and stops at a byte that cannot be written. True
    // when all five went out; nothing is read.
    bool SendRestart();

    // True when the reply starts with "TELIKv".
    static bool IsModuleReply(const VersionReply& reply);
    // Opens the port and makes up to 4 attempts to get a module's version reply, logging and
    // showing what the user needs to know. A line that chatters on without a pause through a
    // whole drain holds no module of ours, and ends the attempts at once. On success the port stays
    // open and `reply` holds the answer; otherwise the port is closed and the result says why.
    OperationResult ConnectToModule(const PortName& port, OperationEvents& events,
                                    VersionReply& reply);
    // ConnectToModule for a link still open on `port` after `reply` came to RequestVersion:
    // takes that module without asking again, logs what a connection logs, and sends the
    // port-level alerts to `events` from now on, as a new Open would. When the link is not open,
    // the request did not complete or `reply` is not a module's, connects as ConnectToModule.
    OperationResult TakeAnsweringModule(const PortName& port, OperationEvents& events,
                                        const VersionReply& reply);

    // True while a command runs and after one that did not complete; false after one that
    // completed and after every DrainInput.
    bool IsPending() const { return pending != 0; }
    // True when a byte could not be written since the port was opened.
    bool WriteFailed() const { return writeFailed_; }

  private:
    static OperationResult Connected(const VersionReply& reply);
    bool WriteOneByte(std::uint8_t value);
    void Alert(const char* text);
    void ShowWriteErrorOnce();
    // Reads and discards until `notBeforeUs` has passed and the line has been quiet since. False
    // when it gave up on a line that never fell quiet.
    bool DiscardUntilQuiet(std::int64_t notBeforeUs);
    // Reads at most `count` bytes, until `deadlineUs` on the link's clock.
    std::size_t ReadUntil(std::uint8_t* buffer, std::size_t count, std::int64_t deadlineUs);

    SerialPortFactory factory_;
    Clock& clock_;
    std::unique_ptr<SerialPort> port_;
    OperationEvents* events_ = nullptr;
    bool writeErrorShown_ = false;
    bool writeFailed_ = false;

    std::uint8_t pending = 0;
    std::int64_t byteStart = 0;  // clock (µs) just before the current paced byte was written
    double characterTime = 0.0;  // µs per character on the line (10 bit times)
};

}  // namespace telikon
