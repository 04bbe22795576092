/*
 * Implements the module side of the serial protocol as a byte-at-a-time state machine with no I/O
 * of its own. Receive feeds each byte to ReceiveByte, which tracks the frame in progress in frame_
 * and frameBytes_ and records the byte in the trace. Once a frame is complete it calls one of the
 * Finish methods; these update memory and counters and hand any answer to AddReply, which
 * timestamps it into the caller's EmulatorOutput. Faults are consulted through Strikes and
 * StrikesOnWriteTo, which advance per-fault counters each time their event happens, so the order
 * and number of these calls decide which occurrence a @K fault hits.
 */
#include "ModuleEmulator.h"

#include "ImageLayout.h"

#include <algorithm>
#include <cstdio>

using namespace std::string_view_literals;

namespace telikon::emulator {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::size_t kHeaderSize = 5;  // letter, AH, AL, N, 0D
constexpr std::string_view kRestartFrame = "x!!!\r";
constexpr std::string_view kIdentification = "TELIKv";
constexpr std::string_view kWrongIdentification = "TELIKV";
// What a confused module might send after a write: more than a drain's worth would be unfair.
constexpr std::string_view kGarbage = "\x06?ERR\r\n\xFF\x00\x55\xAA\x13\x11?!\r"sv;

// Pads to a fixed number of upper-case hex digits, e.g. Hex(0x1F0, 4) gives "0x01F0".
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace

// memory_ is a copy, so later writes never reach the caller's image; a longer version text is cut
// to kMaxVersionText bytes, and every fault starts with no events seen.
ModuleEmulator::ModuleEmulator(const ConfigImage& memory, std::string versionText,
                               std::vector<Fault> faults, bool lineRate)
    : memory_(memory), versionText_(std::move(versionText)), lineRate_(lineRate) {
    if (versionText_.size() > kMaxVersionText) {
        versionText_.resize(kMaxVersionText);
    }
    for (const auto& fault : faults) {
        faults_.push_back({fault, 0});
    }
}

// Adds the bytes modulo 256 and negates the sum: for 0x10 and 0x20 the sum is 0x30 and the check
// byte is 0xD0, since 0x30 + 0xD0 = 0x100. Empty data gives 0.
std::uint8_t ModuleEmulator::CheckByte(std::span<const std::uint8_t> data) {
    std::uint8_t sum = 0;
    for (auto byte : data) {
        sum = static_cast<std::uint8_t>(sum + byte);
    }
    return static_cast<std::uint8_t>(-sum);
}

void ModuleEmulator::Receive(std::span<const std::uint8_t> bytes, std::int64_t timeUs,
                             EmulatorOutput& out) {
    for (auto byte : bytes) {
        // Once hung up, every later byte is ignored, even the rest of this call's bytes.
        if (hungUp_) {
            return;
        }
        ReceiveByte(byte, timeUs, out);
        // Counted after the byte is handled, so with hangup:3 the third byte is still processed;
        // then the line drops and every reply collected in out so far is cleared.
        ++received_;
        for (const auto& active : faults_) {
            if (active.fault.kind == FaultKind::HangUp && received_ >= active.fault.value) {
                hungUp_ = true;
                out.hangUp = true;
                out.replies.clear();
                out.events.push_back("hang-up after " + std::to_string(received_) + " bytes");
            }
        }
    }
}

void ModuleEmulator::ReceiveByte(std::uint8_t byte, std::int64_t timeUs, EmulatorOutput& out) {
    // A gap longer than kFrameGapUs abandons the unfinished frame, and this byte is then judged as
    // a possible start of a new one. lastByteUs_ is only compared while a frame is open, so its
    // starting 0 never matters.
    if (frame_ != '?' && timeUs - lastByteUs_ > kFrameGapUs) {
        ++counters_.badFrames;
        out.events.push_back(std::string("abandoned '") + frame_ + "' frame after a pause");
        frame_ = '?';
    }
    lastByteUs_ = timeUs;

    // Between frames only v, r, w and x open a frame; any other byte is counted as stray.
    if (frame_ == '?') {
        frameBytes_.clear();
        switch (byte) {
            case 'v':
            case 'r':
            case 'w':
            case 'x':
                frame_ = static_cast<char>(byte);
                break;
            default:
                ++counters_.strayBytes;
                break;
        }
    }
    // position is the count of bytes already in the frame, so the command letter is recorded at 0,
    // and a stray byte at 0 too.
    if (trace_.size() < kTraceLimit) {
        trace_.push_back({timeUs, byte, frame_, static_cast<int>(frameBytes_.size())});
    } else {
        ++counters_.untraced;
    }
    if (frame_ == '?') {
        return;
    }
    frameBytes_.push_back(byte);
    const std::size_t size = frameBytes_.size();

    switch (frame_) {
        case 'v':
            FinishVersion(timeUs, out);
            break;
        case 'x':
            // Each byte is compared with the same place in "x!!!\r"; a mismatch abandons the frame
            // without re-reading that byte as a new command letter.
            if (byte != static_cast<std::uint8_t>(kRestartFrame[size - 1])) {
                ++counters_.badFrames;
                out.events.push_back("bad restart frame");
                frame_ = '?';
            } else if (size == kRestartFrame.size()) {
                ++counters_.restarts;
                out.events.push_back("restart");
                frame_ = '?';
            }
            break;
        case 'r':
        case 'w':
            // The fifth byte must be CR. The size test before frameBytes_[3] keeps the count from
            // being read too early, and a write with N = 0 finishes on its CR, since 5 + 0 is 5.
            if (size == kHeaderSize && byte != kCarriageReturn) {
                ++counters_.badFrames;
                out.events.push_back(std::string("bad '") + frame_ + "' frame: no CR after header");
                frame_ = '?';
            } else if (frame_ == 'r' && size == kHeaderSize) {
                FinishRead(timeUs, out);
            } else if (frame_ == 'w' && size >= kHeaderSize &&
                       size == kHeaderSize + frameBytes_[3]) {
                FinishWrite(timeUs, out);
            }
            break;
    }
}

void ModuleEmulator::FinishVersion(std::int64_t timeUs, EmulatorOutput& out) {
    // frame_ is reset first in each Finish method, so the next byte starts a fresh frame whatever
    // the reply turns out to be.
    frame_ = '?';
    ++counters_.versionRequests;
    // Both faults are counted before either is acted on, so silent and wrong-id @K values both
    // count every version request, including ones that silent suppresses.
    const bool silent = Strikes(FaultKind::Silent);
    const bool wrong = Strikes(FaultKind::WrongIdentification);
    if (silent) {
        out.events.push_back("version request: silent");
        return;
    }
    std::string reply(wrong ? kWrongIdentification : kIdentification);
    reply += versionText_;
    out.events.push_back("version request: " + reply);
    AddReply(std::vector<std::uint8_t>(reply.begin(), reply.end()), timeUs, out);
}

void ModuleEmulator::FinishRead(std::int64_t timeUs, EmulatorOutput& out) {
    frame_ = '?';
    ++counters_.blockReads;
    // AH comes first: bytes 0x01 0xF0 give address 0x1F0, which is 496.
    const std::uint32_t address = frameBytes_[1] * 256u + frameBytes_[2];
    const std::size_t count = frameBytes_[3];
    std::vector<std::uint8_t> reply;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = address + i;
        // Bytes past the end of memory read as 0xFF, and they enter the check byte like any other.
        reply.push_back(at < memory_.size() ? memory_[at] : 0xFF);
    }
    reply.push_back(CheckByte(reply));

    std::string event = "read " + Hex(address, 4) + " +" + std::to_string(count);
    // Each read counts one event for short-reply and one for bad-check, even when the other fault
    // has already struck.
    if (Strikes(FaultKind::ShortReply)) {
        reply.pop_back();
        event += " (short reply)";
    }
    if (Strikes(FaultKind::BadCheck)) {
        // Raises the final byte by one, so the sum no longer comes to 0 modulo 256.
        reply.back() = static_cast<std::uint8_t>(reply.back() + 1);
        event += " (bad check byte)";
    }
    out.events.push_back(event);
    AddReply(std::move(reply), timeUs, out);
    // After any restart, a read starting at the offset of the last entry of kReadRanges marks the
    // module as read back; the flag then stays set.
    if (counters_.restarts > 0 && address == kReadRanges.back().offset) {
        readBackAfterRestart_ = true;
    }
}

void ModuleEmulator::FinishWrite(std::int64_t timeUs, EmulatorOutput& out) {
    frame_ = '?';
    ++counters_.blockWrites;
    const std::uint32_t address = frameBytes_[1] * 256u + frameBytes_[2];
    const std::size_t count = frameBytes_[3];
    std::string event = "write " + Hex(address, 4) + " +" + std::to_string(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = address + i;
        // Each byte's address is checked on its own, so an ignore-write @K counts writes to that
        // one address; a skipped byte keeps its old memory value.
        if (StrikesOnWriteTo(static_cast<std::uint32_t>(at))) {
            event += " (ignored " + Hex(static_cast<std::uint32_t>(at), 4) + ")";
            continue;
        }
        // Writes past the memory's end are dropped; address + i can exceed 0xFFFF, which this size
        // test also covers.
        if (at < memory_.size()) {
            memory_[at] = frameBytes_[kHeaderSize + i];
        }
    }
    // Garbage is the only answer a write ever gets; without that fault no reply is added.
    if (Strikes(FaultKind::GarbageAfterWrite)) {
        event += " (garbage sent back)";
        out.events.push_back(event);
        AddReply(std::vector<std::uint8_t>(kGarbage.begin(), kGarbage.end()), timeUs, out);
        return;
    }
    out.events.push_back(event);
}

void ModuleEmulator::AddReply(std::vector<std::uint8_t> bytes, std::int64_t timeUs,
                              EmulatorOutput& out) {
    // Every slow fault counts each reply as one event, and when several strike the longest delay
    // wins.
    std::int64_t delayUs = 0;
    for (auto& active : faults_) {
        if (active.fault.kind == FaultKind::SlowReply) {
            ++active.seen;
            if (active.fault.occurrence == 0 || active.seen == active.fault.occurrence) {
                delayUs = std::max<std::int64_t>(delayUs, active.fault.value * 1000LL);
            }
        }
    }
    if (delayUs > 0) {
        out.events.push_back("reply delayed by " + std::to_string(delayUs / 1000) + " ms");
    }
    // Without line rate the whole reply is one Reply due at the frame's time plus the delay.
    if (!lineRate_) {
        out.replies.push_back({timeUs + delayUs, std::move(bytes)});
        return;
    }
    // The first byte is complete one character time after the frame ended.
    std::int64_t at = timeUs + delayUs;
    for (auto byte : bytes) {
        // E.g. a 3-byte reply with no delay for a frame ending at 1000 µs gives bytes due at 9333,
        // 17666 and 25999 µs.
        at += kCharacterTimeUs;
        out.replies.push_back({at, {byte}});
    }
}

// Each fault of the kind counts the event even after another has struck, so every @K count stays
// true; e.g. silent@2 strikes only on the second request, when seen reaches 2.
bool ModuleEmulator::Strikes(FaultKind kind) {
    bool strikes = false;
    for (auto& active : faults_) {
        if (active.fault.kind == kind) {
            ++active.seen;
            strikes |= active.fault.occurrence == 0 || active.seen == active.fault.occurrence;
        }
    }
    return strikes;
}

// Only ignore-write faults naming this exact address count the event.
bool ModuleEmulator::StrikesOnWriteTo(std::uint32_t address) {
    bool strikes = false;
    for (auto& active : faults_) {
        if (active.fault.kind == FaultKind::IgnoreWrite && active.fault.value == address) {
            ++active.seen;
            strikes |= active.fault.occurrence == 0 || active.seen == active.fault.occurrence;
        }
    }
    return strikes;
}

}  // namespace telikon::emulator
