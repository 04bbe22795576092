#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "SerialPort.h"

namespace telikon::testing {

// The far end of a fake serial port, owned by the test: it scripts what the port does and
// records what the code under test did with it. Every port made by Factory() talks to this line.
//
// Time: a write takes `writeDurationUs`. Bytes arrive at the time they are served for; a read
// returns when the last byte it asked for has arrived (at once when they all wait already), and
// one that falls short takes its whole time-out, as a real port would.
class FakeSerialLine {
  public:
    struct Written {
        std::uint8_t value;
        std::int64_t atUs;  // clock when the write was handed to the port
        bool accepted;
    };
    struct ReadCall {
        std::size_t requested;
        std::chrono::milliseconds timeout;
        std::size_t received;
        std::int64_t atUs;        // clock when the read started
        std::size_t afterWrites;  // how many writes came before it
    };

    explicit FakeSerialLine(FakeClock& clock) : clock_(clock) {}
    FakeSerialLine(const FakeSerialLine&) = delete;
    FakeSerialLine& operator=(const FakeSerialLine&) = delete;

    // Hands out ports bound to this line; the line must outlive them.
    SerialPortFactory Factory();

    // Script: opening and settings.
    PortOpenError openError = PortOpenError::None;
    bool readSettingsFails = false;
    bool writeSettingsFails = false;
    bool hasModemLines = true;

    // Script: writing.
    std::int64_t writeDurationUs = 0;
    std::set<std::size_t> failingWrites;     // indexes (into `written`) of writes that fail
    std::optional<std::size_t> hangUpAfter;  // from this write index on the device is gone:
                                             // writes fail, reads return at once with nothing
    std::function<void(std::uint8_t)> onByteWritten;  // called for each accepted byte

    // Script: reading.
    // Bytes that have arrived and wait to be read.
    void Serve(const std::vector<std::uint8_t>& bytes);
    void Serve(const std::string& bytes);
    // Bytes that arrive later: the first at `atUs`, each next `spacingUs` after it.
    void ServeAt(std::int64_t atUs, const std::vector<std::uint8_t>& bytes,
                 std::int64_t spacingUs = 0);

    // Records.
    std::vector<std::string> openedDevices;  // every Open, also failed ones
    int closeCount = 0;
    bool isOpen = false;
    std::optional<LineSettings> settings;  // last settings written
    std::optional<bool> dtr;
    std::optional<bool> rts;
    std::vector<Written> written;
    std::vector<ReadCall> reads;

    // The values of the accepted writes, in order.
    std::vector<std::uint8_t> WrittenBytes() const;
    std::int64_t NowUs() const { return clock_.NowUs(); }
    // Bytes still queued for reading.
    std::size_t Pending() const { return incoming_.size(); }

    // Used by the fake ports.
    PortOpenError DoOpen(const std::string& device);
    bool DoWriteSettings(const LineSettings& value);
    bool DoSetModemLines(bool dtrValue, bool rtsValue);
    bool DoWrite(std::uint8_t value);
    std::size_t DoRead(std::uint8_t* buffer, std::size_t count, std::chrono::milliseconds timeout);
    void DoClose();

  private:
    bool HungUp() const { return hangUpAfter && written.size() >= *hangUpAfter; }

    FakeClock& clock_;
    struct Arrival {
        std::int64_t atUs;
        std::uint8_t value;
    };
    std::deque<Arrival> incoming_;  // in the order of their arrival
};

}  // namespace telikon::testing
