#include "ProtocolMinimum.h"

namespace telikon {

namespace {

// The protocol's own waits for a module that answers at once with a 10-byte version reply, in
// ms: every paced byte costs 10, every byte of "v" and of the restart 20, every drain on a quiet
// line 740 (its whole time-out), a read that gets all it asked for nothing but the one character
// time (8.33 ms at 1200 baud) in which nothing may follow a block-read reply.
constexpr double kPacedMs = 10;
constexpr double kPausedMs = 20;
constexpr double kDrainMs = 740;
constexpr double kFrameHeader = 5;
constexpr double kReplyEndMs = 10.0 / 1200 * 1000;

double ConnectMinimumMs() {
    return kDrainMs + kPausedMs;
}

}  // namespace

double SendMinimumMs() {
    const double blockLengths[] = {125, 121, 32};
    double total = ConnectMinimumMs() + kDrainMs;  // block 1 drains before its write too
    for (double length : blockLengths) {
        total += (kFrameHeader + length) * kPacedMs + kDrainMs;     // write, drain
        total += kFrameHeader * kPacedMs + kReplyEndMs + kDrainMs;  // read back, drain
    }
    return total + 5 * kPausedMs;  // restart
}

double ReadMinimumMs() {
    return ConnectMinimumMs() + 3 * (kDrainMs + kFrameHeader * kPacedMs + kReplyEndMs);
}

double UnitMinimumMs() {
    return SendMinimumMs() + ReadMinimumMs();
}

}  // namespace telikon
