/*
 * Joins each fake port to its FakeSerialLine: a port only tracks whether it is open and passes
 * each call to the line's Do methods, which apply the test's script and record what happened. An
 * accepted write reaches onByteWritten, where a FakeModule can answer with ServeAt. Served bytes
 * wait in incoming_, sorted by arrival time, and DoRead takes them against the shared FakeClock,
 * moving it as a real port's reads and time-outs would. Nothing here runs on its own; time moves
 * only through writes and reads.
 */
#include "FakeSerialLine.h"

#include <algorithm>

namespace telikon::testing {

namespace {

// A port is closed until an Open succeeds; Close runs at most once per successful Open, also from
// the destructor.
class FakeSerialPort final : public SerialPort {
  public:
    explicit FakeSerialPort(FakeSerialLine& line) : line_(line) {}
    ~FakeSerialPort() override { Close(); }

    PortOpenError Open(const std::string& device) override {
        const PortOpenError error = line_.DoOpen(device);
        open_ = error == PortOpenError::None;
        return error;
    }
    bool ReadSettings() override { return !line_.readSettingsFails; }
    bool WriteLineSettings(const LineSettings& settings) override {
        return line_.DoWriteSettings(settings);
    }
    bool SetModemLines(bool dtr, bool rts) override { return line_.DoSetModemLines(dtr, rts); }
    // The time-out is ignored. A write on a closed port fails without reaching the line, so it is
    // not recorded in written.
    bool WriteByte(std::uint8_t value, std::chrono::milliseconds) override {
        return open_ && line_.DoWrite(value);
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t count,
                     std::chrono::milliseconds timeout) override {
        // A read on a closed port returns nothing and is not recorded in reads.
        return open_ ? line_.DoRead(buffer, count, timeout) : 0;
    }
    void Close() override {
        if (open_) {
            open_ = false;
            line_.DoClose();
        }
    }

  private:
    FakeSerialLine& line_;
    bool open_ = false;
};

}  // namespace

SerialPortFactory FakeSerialLine::Factory() {
    return [this] { return std::make_unique<FakeSerialPort>(*this); };
}

void FakeSerialLine::Serve(const std::vector<std::uint8_t>& bytes) {
    // Served for now, so the bytes are waiting already for the next read.
    ServeAt(clock_.NowUs(), bytes);
}

void FakeSerialLine::Serve(const std::string& bytes) {
    Serve(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

void FakeSerialLine::ServeAt(std::int64_t atUs, const std::vector<std::uint8_t>& bytes,
                             std::int64_t spacingUs) {
    for (const std::uint8_t value : bytes) {
        // After every byte that arrives sooner: two replies on one line never interleave.
        auto at = std::upper_bound(incoming_.begin(), incoming_.end(), atUs,
                                   [](std::int64_t t, const Arrival& a) { return t < a.atUs; });
        incoming_.insert(at, Arrival{atUs, value});
        atUs += spacingUs;
    }
}

// Failed writes stay in written but are left out here.
std::vector<std::uint8_t> FakeSerialLine::WrittenBytes() const {
    std::vector<std::uint8_t> values;
    for (const Written& byte : written) {
        if (byte.accepted) {
            values.push_back(byte.value);
        }
    }
    return values;
}

PortOpenError FakeSerialLine::DoOpen(const std::string& device) {
    // Recorded before the outcome, so failed opens are listed too; a failed open leaves isOpen as
    // it was.
    openedDevices.push_back(device);
    if (openError == PortOpenError::None) {
        isOpen = true;
    }
    return openError;
}

bool FakeSerialLine::DoWriteSettings(const LineSettings& value) {
    if (writeSettingsFails) {
        return false;
    }
    settings = value;
    return true;
}

bool FakeSerialLine::DoSetModemLines(bool dtrValue, bool rtsValue) {
    if (!hasModemLines) {
        return false;
    }
    dtr = dtrValue;
    rts = rtsValue;
    return true;
}

bool FakeSerialLine::DoWrite(std::uint8_t value) {
    // The write's index is written.size() before the push, the same index failingWrites and
    // hangUpAfter use: with hangUpAfter 2, writes 0 and 1 are accepted and every later one fails.
    const bool accepted = !HungUp() && !failingWrites.contains(written.size());
    written.push_back({value, clock_.NowUs(), accepted});
    // The write's duration passes even when the write fails.
    clock_.Advance(writeDurationUs);
    if (accepted && onByteWritten) {
        onByteWritten(value);
    }
    return accepted;
}

std::size_t FakeSerialLine::DoRead(std::uint8_t* buffer, std::size_t count,
                                   std::chrono::milliseconds timeout) {
    // Records the clock and the number of writes as the read starts, before any bytes are taken.
    ReadCall call{count, timeout, 0, clock_.NowUs(), written.size()};
    std::size_t received = 0;
    if (!HungUp()) {
        // A 100 ms time-out gives a deadline 100000 µs after now.
        const std::int64_t deadlineUs = clock_.NowUs() + std::chrono::microseconds(timeout).count();
        std::int64_t lastUs = clock_.NowUs();
        // incoming_ is sorted by arrival, so the first byte past the deadline ends the read.
        while (received < count && !incoming_.empty() && incoming_.front().atUs <= deadlineUs) {
            lastUs = std::max(lastUs, incoming_.front().atUs);
            buffer[received++] = incoming_.front().value;
            incoming_.pop_front();
        }
        if (received == count) {
            // A full read ends when its last byte arrived: at now 0 with bytes due at 500 and 900
            // µs, the clock moves to 900. Bytes that waited already leave the clock where it is,
            // as lastUs starts at now.
            clock_.Advance(lastUs - clock_.NowUs());
            call.received = received;
            reads.push_back(call);
            return received;
        }
    }
    // A short read keeps the bytes it took and costs the whole time-out. A hung-up line returns
    // nothing at once, with the clock unmoved.
    if (received < count && !HungUp()) {
        clock_.Advance(std::chrono::microseconds(timeout).count());
    }
    call.received = received;
    reads.push_back(call);
    return received;
}

// Counts every close of an open port.
void FakeSerialLine::DoClose() {
    isOpen = false;
    ++closeCount;
}

}  // namespace telikon::testing
