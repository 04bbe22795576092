#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace telikon::emulator {

// Ways in which the emulated module misbehaves on purpose.
enum class FaultKind {
    Silent,               // no answer to a version request
    WrongIdentification,  // a version reply that does not begin "TELIKv"
    ShortReply,           // a block-read reply without its check byte
    BadCheck,             // a block-read reply whose check byte is off by one
    GarbageAfterWrite,    // bytes sent back after a block write
    IgnoreWrite,          // the byte written to one address is not stored
    SlowReply,            // replies sent only after a delay
    HangUp,               // the line is dropped after a number of received bytes
};

// One fault as given on the command line: KIND[:VALUE][@K].
// Without @K the fault strikes at every occurrence of its event (version request, block read,
// block write, reply); with @K only at the K-th (counted from 1).
struct Fault {
    FaultKind kind = FaultKind::Silent;
    int occurrence = 0;       // 0: every occurrence
    std::uint32_t value = 0;  // address (ignore-write), delay in ms (slow), byte count (hangup)
};

// Parses one fault description; on failure returns nothing and says why in `error`.
//   silent | wrong-id | short-reply | bad-check | garbage-after-write
//   ignore-write:ADDRESS | slow[:MS] (default 500) | hangup:BYTES
// ADDRESS and BYTES are decimal or 0x-prefixed hexadecimal. hangup takes no @K.
std::optional<Fault> ParseFault(std::string_view text, std::string& error);

// The text that ParseFault accepts for this fault.
std::string FormatFault(const Fault& fault);

inline constexpr std::uint32_t kDefaultSlowReplyMs = 500;

}  // namespace telikon::emulator
