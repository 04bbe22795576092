#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ConfigImage.h"
#include "Fault.h"

namespace telikon::emulator {

// One received byte as the emulator saw it.
struct TraceEntry {
    std::int64_t timeUs = 0;  // monotonic clock, µs
    std::uint8_t byte = 0;
    char frame = '?';  // the frame it belongs to: 'v', 'r', 'w', 'x', or '?' for a stray byte
    int position = 0;  // its index within that frame (0 for the command letter)
};

// Bytes to put on the line, not before `sendAtUs`.
struct Reply {
    std::int64_t sendAtUs = 0;
    std::vector<std::uint8_t> bytes;
};

// What the emulator wants done after it was given some bytes.
struct EmulatorOutput {
    std::vector<Reply> replies;
    std::vector<std::string> events;  // one human-readable line per frame handled
    bool hangUp = false;              // drop the line now; pending replies are not sent
};

struct EmulatorCounters {
    int versionRequests = 0;
    int blockReads = 0;
    int blockWrites = 0;
    int restarts = 0;
    int badFrames = 0;           // frames abandoned: wrong terminator or a gap in the middle
    int strayBytes = 0;          // bytes outside any frame
    std::uint64_t untraced = 0;  // bytes received after the trace was full
};

// The module's side of the serial protocol, without any I/O: it is fed the bytes that arrived
// (with the time they arrived) and answers with the bytes to send back.
//   "v"                     -> "TELIKv" and the version text
//   "r" AH AL N 0D          -> N bytes from address AH*256+AL, then the check byte
//   "w" AH AL N 0D + N bytes -> stored at AH*256+AL (no reply)
//   "x!!!\r"                -> restart (no reply)
// Addresses beyond the memory read as 0xFF; writes to them are dropped.
class ModuleEmulator {
  public:
    static constexpr std::size_t kMaxVersionText = 4;
    // A frame whose next byte comes later than this after the previous one is abandoned, so one
    // broken frame does not swallow the ones after it.
    static constexpr std::int64_t kFrameGapUs = 500'000;
    // A demo left running on a noisy line must not eat the machine's memory.
    static constexpr std::size_t kTraceLimit = 1'000'000;

    // At 1200 baud, 8N1: the time one character takes on the line.
    static constexpr std::int64_t kCharacterTimeUs = 8333;

    // With `lineRate`, replies leave one byte per character time, as from a real module at 1200
    // baud; otherwise each reply leaves at once.
    explicit ModuleEmulator(const ConfigImage& memory, std::string versionText = "1.00",
                            std::vector<Fault> faults = {}, bool lineRate = false);

    void Receive(std::span<const std::uint8_t> bytes, std::int64_t timeUs, EmulatorOutput& out);

    const ConfigImage& Memory() const { return memory_; }
    const std::vector<TraceEntry>& Trace() const { return trace_; }
    const EmulatorCounters& Counters() const { return counters_; }
    bool HungUp() const { return hungUp_; }
    // The module has been restarted and then read back to its last block, as a station does
    // before the operator takes it off.
    bool ReadBackAfterRestart() const { return readBackAfterRestart_; }

    // The 8-bit complement that brings the sum of `data` and itself to 0 modulo 256.
    static std::uint8_t CheckByte(std::span<const std::uint8_t> data);

  private:
    struct ActiveFault {
        Fault fault;
        int seen = 0;
    };

    void ReceiveByte(std::uint8_t byte, std::int64_t timeUs, EmulatorOutput& out);
    void FinishVersion(std::int64_t timeUs, EmulatorOutput& out);
    void FinishRead(std::int64_t timeUs, EmulatorOutput& out);
    void FinishWrite(std::int64_t timeUs, EmulatorOutput& out);
    void AddReply(std::vector<std::uint8_t> bytes, std::int64_t timeUs, EmulatorOutput& out);
    // Counts one event for every fault of `kind` and says whether one of them strikes now.
    bool Strikes(FaultKind kind);
    bool StrikesOnWriteTo(std::uint32_t address);

    ConfigImage memory_;
    std::string versionText_;
    bool lineRate_ = false;
    std::vector<ActiveFault> faults_;
    std::vector<TraceEntry> trace_;
    EmulatorCounters counters_;

    // The frame being received; frame_ is '?' between frames.
    char frame_ = '?';
    std::vector<std::uint8_t> frameBytes_;
    std::int64_t lastByteUs_ = 0;
    std::uint64_t received_ = 0;
    bool hungUp_ = false;
    bool readBackAfterRestart_ = false;
};

}  // namespace telikon::emulator
