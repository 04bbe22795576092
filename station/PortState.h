#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "UnitOutcome.h"
#include "UnitQueue.h"

namespace telikon::station {

// Where a port of the station stands. The loops report nothing else, so a window can colour,
// count or time these without reading text.
enum class PortPhase {
    WaitingForModule,    // probing the port until a module answers
    PortNotOpened,       // the port would not open (`message` says why); tried again soon
    NoUnitWaiting,       // a module answers, and every unit left is under way elsewhere
    JournalUnreachable,  // a module answers, but no unit is taken until the journal answers
                         // again (`message` says why); `attemptsKept` wait to be recorded
    RecordingKept,       // a module answers while the `attemptsKept` kept attempts are recorded
    Connecting,          // `unit`'s send begins
    WritingBlock,        // block `block` of 3 is written, try `blockAttempt`
    Restarting,
    Verifying,    // the module is read back after its restart
    Done,         // `unit` is programmed
    Failed,       // `unit`'s attempt failed: `outcome` and `message`
    Interrupted,  // the second Ctrl-C cut `unit`'s attempt off; the unit goes back in line
    Stopped,      // the operator stopped the station; the port does nothing more
    Finished,     // every unit is programmed or has failed for good
};

// Members of class type start as {}: GCC warns of a designated initializer that leaves one out
// without it.
struct PortState {
    PortPhase phase = PortPhase::WaitingForModule;
    std::string unit{};  // from Connecting to the attempt's end, else empty
    std::string port{};  // the port's label, "COM3"
    int block = 0;       // WritingBlock: 1..3
    int blockAttempt = 0;
    // Done, Failed and Interrupted: how the attempt ended, and why where it did not succeed.
    std::optional<UnitOutcome> outcome{};
    std::string message{};  // also why the port did not open, or the journal cannot be reached
    std::size_t attemptsKept = 0;
    // Done, Failed and Interrupted: the attempt waits in memory, not recorded yet.
    bool onlyKept = false;
    // When the port came to this state, on the station's clock; a state reported again unchanged
    // keeps the moment it began.
    std::int64_t beganUs = 0;

    bool operator==(const PortState&) const = default;
};

// The state as the terminal shows it: "waiting for a module", "A-07: block 2",
// "A-07: failed: Błąd weryfikacji 2", "A-07: done (kept until it is recorded)", ...
std::string PortStateText(const PortState& state);

// What the station tells its operator: how each port stands, and the overall count. The ports'
// threads call it at once.
class StationDisplay {
  public:
    virtual ~StationDisplay() = default;
    virtual void Show(std::size_t port, const PortState& state) = 0;
    virtual void Tally(const UnitQueue::Counts& counts) = 0;
};

}  // namespace telikon::station
