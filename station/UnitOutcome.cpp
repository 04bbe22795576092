#include "UnitOutcome.h"

#include <array>

#include "NamedValues.h"

namespace telikon::station {

namespace {

constexpr std::array<NamedValue<UnitOutcome>, 9> kNames{{
    {UnitOutcome::Programmed, "programmed"},
    {UnitOutcome::PortNotOpened, "port-not-opened"},
    {UnitOutcome::NoConnection, "no-connection"},
    {UnitOutcome::Verification, "verification"},
    {UnitOutcome::BlockRead, "block-read"},
    {UnitOutcome::WriteError, "write-error"},
    {UnitOutcome::RestartNotDelivered, "restart-not-delivered"},
    {UnitOutcome::ReadBackDiffers, "read-back-differs"},
    {UnitOutcome::Interrupted, "interrupted"},
}};

}  // namespace

std::string_view UnitOutcomeName(UnitOutcome outcome) {
    return NameOf<UnitOutcome>(kNames, outcome).value_or("unknown");
}

std::optional<UnitOutcome> ParseUnitOutcome(std::string_view name) {
    return ValueNamed<UnitOutcome>(kNames, name);
}

UnitOutcome OutcomeOfFailure(OperationFailure failure) {
    switch (failure) {
        case OperationFailure::PortNotOpened:
            return UnitOutcome::PortNotOpened;
        case OperationFailure::NoConnection:
            return UnitOutcome::NoConnection;
        case OperationFailure::Verification:
            return UnitOutcome::Verification;
        case OperationFailure::BlockRead:
            return UnitOutcome::BlockRead;
        case OperationFailure::WriteError:
            return UnitOutcome::WriteError;
        case OperationFailure::RestartNotDelivered:
            return UnitOutcome::RestartNotDelivered;
        case OperationFailure::None:
            break;
    }
    return UnitOutcome::Programmed;
}

}  // namespace telikon::station
