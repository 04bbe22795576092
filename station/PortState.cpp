/*
 * Turns a port's state into the one line the terminal shows. Each phase picks a translated
 * pattern, and Format fills it from the state's message, block numbers or kept count. Phases about
 * a unit put its name in front. The phases that end an attempt add a note while that attempt is
 * only kept in memory.
 */
#include "PortState.h"

#include "Texts.h"

namespace telikon::station {

namespace {

// TrPlural picks the form by `kept`, and Format then puts the number in: 1 gives "1 attempt kept",
// 3 gives "3 attempts kept".
std::string KeptText(std::size_t kept) {
    return Format(TrPlural("%s attempt kept", "%s attempts kept", kept), kept);
}

// The unit's line: "A-07: " and what happens to it, the state's message in its place if it has
// one. The unit's name is no word of a sentence: it stays in front in every language.
std::string UnitText(const PortState& state, const char* pattern) {
    return state.unit + ": " + Format(pattern, state.message);
}

}  // namespace

std::string PortStateText(const PortState& state) {
    // Said of an ended attempt when the journal cannot take it now.
    const bool onlyKept = state.onlyKept;
    switch (state.phase) {
        case PortPhase::WaitingForModule:
            return Tr("waiting for a module");
        case PortPhase::PortNotOpened:
            return Format(Tr("cannot open the port: %s"), state.message);
        case PortPhase::NoUnitWaiting:
            return Tr("module ready, no unit waiting");
        case PortPhase::JournalUnreachable:
            // With no attempt kept, the count is left out rather than shown as "0 attempts kept".
            return state.attemptsKept == 0
                       ? Format(Tr("module ready, the journal cannot be reached (%s), trying "
                                   "again"),
                                state.message)
                       : Format(Tr("module ready, the journal cannot be reached (%s), %s, "
                                   "trying again"),
                                state.message, KeptText(state.attemptsKept));
        case PortPhase::RecordingKept:
            return Format(Tr("module ready, recording %s"), KeptText(state.attemptsKept));
        case PortPhase::Connecting:
            return UnitText(state, Tr("connecting"));
        case PortPhase::WritingBlock:
            // A first try shows only the block, "A-07: block 2"; a later try adds its number,
            // "A-07: block 2, attempt 3".
            return state.unit + ": " +
                   (state.blockAttempt > 1
                        ? Format(Tr("block %s, attempt %s"), state.block, state.blockAttempt)
                        : Format(Tr("block %s"), state.block));
        case PortPhase::Restarting:
            return UnitText(state, Tr("restarting"));
        case PortPhase::Verifying:
            return UnitText(state, Tr("verifying"));
        case PortPhase::Done:
            return UnitText(state, onlyKept ? Tr("done (kept until it is recorded)") : Tr("done"));
        case PortPhase::Failed:
            return UnitText(
                state, onlyKept ? Tr("failed: %s (kept until it is recorded)") : Tr("failed: %s"));
        case PortPhase::Interrupted:
            return UnitText(state, onlyKept ? Tr("interrupted (kept until it is recorded)")
                                            : Tr("interrupted"));
        case PortPhase::Stopped:
            return Tr("stopped");
        case PortPhase::Finished:
            return Tr("finished");
    }
    // Every enumerator returns above, so this is reached only by a value outside PortPhase, which
    // gives an empty line.
    return {};
}

}  // namespace telikon::station
