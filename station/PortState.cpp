#include "PortState.h"

namespace telikon::station {

namespace {

std::string KeptText(std::size_t kept) {
    return kept == 1 ? "1 attempt kept" : std::to_string(kept) + " attempts kept";
}

}  // namespace

std::string PortStateText(const PortState& state) {
    const std::string unit = state.unit + ": ";
    // Said of an ended attempt when the journal cannot take it now.
    const std::string kept = state.onlyKept ? " (kept until it is recorded)" : "";
    switch (state.phase) {
        case PortPhase::WaitingForModule:
            return "waiting for a module";
        case PortPhase::PortNotOpened:
            return "cannot open the port: " + state.message;
        case PortPhase::NoUnitWaiting:
            return "module ready, no unit waiting";
        case PortPhase::JournalUnreachable:
            return "module ready, the journal cannot be reached (" + state.message + "), " +
                   (state.attemptsKept == 0 ? "" : KeptText(state.attemptsKept) + ", ") +
                   "trying again";
        case PortPhase::RecordingKept:
            return "module ready, recording " + KeptText(state.attemptsKept);
        case PortPhase::Connecting:
            return unit + "connecting";
        case PortPhase::WritingBlock:
            return unit + "block " + std::to_string(state.block) +
                   (state.blockAttempt > 1 ? ", attempt " + std::to_string(state.blockAttempt)
                                           : "");
        case PortPhase::Restarting:
            return unit + "restarting";
        case PortPhase::Verifying:
            return unit + "verifying";
        case PortPhase::Done:
            return unit + "done" + kept;
        case PortPhase::Failed:
            return unit + "failed: " + state.message + kept;
        case PortPhase::Interrupted:
            return unit + "interrupted" + kept;
        case PortPhase::Stopped:
            return "stopped";
        case PortPhase::Finished:
            return "finished";
    }
    return {};
}

}  // namespace telikon::station
