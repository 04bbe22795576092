#pragma once

#include <optional>
#include <string_view>

#include "OperationResult.h"

namespace telikon::station {

// How one attempt at a unit ended.
enum class UnitOutcome {
    Programmed,     // sent, restarted, and read back equal
    PortNotOpened,  // the operation's own failures, as OperationFailure names them
    NoConnection,
    Verification,
    BlockRead,
    WriteError,
    RestartNotDelivered,
    ReadBackDiffers,  // the read-back after the restart differs from what was sent
    Interrupted,      // stopped by the operator; the unit goes back to the queue
};

// The outcome's stable name, as journals keep it and scripts read it: "programmed",
// "port-not-opened", "no-connection", "verification", "block-read", "write-error",
// "restart-not-delivered", "read-back-differs", "interrupted".
std::string_view UnitOutcomeName(UnitOutcome outcome);
// The outcome as a person reads it, in the user's language: the name itself in English.
const char* UnitOutcomeText(UnitOutcome outcome);
// The outcome a name stands for; nothing for a name no version has written.
std::optional<UnitOutcome> ParseUnitOutcome(std::string_view name);

// The outcome of a unit whose operation failed this way. `None` gives Programmed; the station asks
// only after a failure, since a send that succeeded still has to be read back.
UnitOutcome OutcomeOfFailure(OperationFailure failure);

}  // namespace telikon::station
