/*
 * Converts a unit's outcome between its enum value, the stable name kept in journals, the words
 * shown to a person, and the failure an operation reports. kNames lists each outcome with its name
 * in enum order, and a compile-time check holds that order. Name lookups and parsing go through
 * kNames. The shown texts are picked by position from a second list in the same order.
 * OutcomeOfFailure gives, for each operation failure, the outcome of the same name, and Programmed
 * for `None`.
 */
#include "UnitOutcome.h"

#include <array>

#include "NamedValues.h"
#include "Texts.h"

namespace telikon::station {

namespace {

// Nine entries, one per enumerator. Names and parsing both read this table, so a name written here
// is the one a journal keeps and the one ParseUnitOutcome accepts back.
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

// UnitOutcomeText finds an outcome's words by its place in the enum.
static_assert([] {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        // Each entry must sit at its enumerator's own index: swapping "verification" and
        // "block-read" makes entry 3 hold BlockRead, which is not UnitOutcome(3), so the build
        // fails.
        if (kNames[i].value != static_cast<UnitOutcome>(i)) {
            return false;
        }
    }
    return true;
}());

}  // namespace

std::string_view UnitOutcomeName(UnitOutcome outcome) {
    // An outcome found in no entry, such as a value cast from 12, gives "unknown" rather than
    // nothing.
    return NameOf<UnitOutcome>(kNames, outcome).value_or("unknown");
}

const char* UnitOutcomeText(UnitOutcome outcome) {
    // In the enum's order, as kNames; each written out where the catalogue's gatherer finds it.
    const char* const texts[] = {
        TrContext("outcome", "programmed"),
        TrContext("outcome", "port-not-opened"),
        TrContext("outcome", "no-connection"),
        TrContext("outcome", "verification"),
        TrContext("outcome", "block-read"),
        TrContext("outcome", "write-error"),
        TrContext("outcome", "restart-not-delivered"),
        TrContext("outcome", "read-back-differs"),
        TrContext("outcome", "interrupted"),
    };
    static_assert(std::size(texts) == kNames.size());
    const auto index = static_cast<std::size_t>(outcome);
    // Any index past the ninth text, from a value cast outside the enum, gives the untranslated
    // "unknown".
    return index < std::size(texts) ? texts[index] : "unknown";
}

std::optional<UnitOutcome> ParseUnitOutcome(std::string_view name) {
    // Nothing comes back for a name that is not in kNames.
    return ValueNamed<UnitOutcome>(kNames, name);
}

UnitOutcome OutcomeOfFailure(OperationFailure failure) {
    // ReadBackDiffers and Interrupted have no failure that maps to them. The station sets those
    // itself.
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
        // None leaves the switch and so does any value outside the listed cases; both end in
        // Programmed below.
        case OperationFailure::None:
            break;
    }
    return UnitOutcome::Programmed;
}

}  // namespace telikon::station
