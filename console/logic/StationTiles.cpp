#include "StationTiles.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "Texts.h"

namespace telikon {

namespace {

using station::PortPhase;
using station::PortState;

// How far through a unit each step begins: connect, three blocks, restart, verify.
constexpr int kUnitSteps = 6;
constexpr int ProgressAtStep(int step) {
    return step * 100 / kUnitSteps;
}

// What a tile shows of each phase: the phase line and the same in a sentence for a screen
// reader, the verdict it gives, and how far through the unit it stands (-1: where it stood).
struct PhaseWords {
    PortPhase phase;
    const char* shown;
    const char* spoken;
    TileVerdict verdict;
    int progress;
};

constexpr PhaseWords kPhaseWords[] = {
    {PortPhase::WaitingForModule, TrNoop("Waiting for a module"), TrNoop("waiting for a module"),
     TileVerdict::Waiting, 0},
    {PortPhase::PortNotOpened, TrNoop("No port"), TrNoop("no port"), TileVerdict::Waiting, 0},
    {PortPhase::NoUnitWaiting, TrNoop("Module waiting for a unit"),
     TrNoop("module waiting for a unit"), TileVerdict::Waiting, 0},
    {PortPhase::JournalUnreachable, TrNoop("Journal unavailable"), TrNoop("journal unavailable"),
     TileVerdict::Waiting, 0},
    {PortPhase::RecordingKept, TrNoop("Recording kept attempts"), TrNoop("recording kept attempts"),
     TileVerdict::Waiting, 0},
    {PortPhase::Connecting, TrNoop("Connecting"), TrNoop("connecting"), TileVerdict::Working,
     ProgressAtStep(0)},
    {PortPhase::WritingBlock, TrNoop("Block"), TrNoop("block"), TileVerdict::Working, -1},
    {PortPhase::Restarting, TrNoop("Restarting the module"), TrNoop("restarting the module"),
     TileVerdict::Working, ProgressAtStep(4)},
    {PortPhase::Verifying, TrNoop("Verifying"), TrNoop("verifying"), TileVerdict::Working,
     ProgressAtStep(5)},
    {PortPhase::Done, TrNoop("Done"), TrNoop("done"), TileVerdict::Programmed, 100},
    {PortPhase::Failed, TrNoop("Error"), TrNoop("error"), TileVerdict::Failed, -1},
    {PortPhase::Interrupted, TrNoop("Interrupted"), TrNoop("interrupted"), TileVerdict::Waiting,
     -1},
    {PortPhase::Stopped, TrNoop("Stopped"), TrNoop("stopped"), TileVerdict::Waiting, -1},
    {PortPhase::Finished, TrNoop("Finished"), TrNoop("finished"), TileVerdict::Waiting, -1},
};

const PhaseWords& WordsOf(PortPhase phase) {
    for (const PhaseWords& words : kPhaseWords) {
        if (words.phase == phase) {
            return words;
        }
    }
    return kPhaseWords[0];
}

// "Slot 1, /dev/pts/3: ": what every description of the tile begins with.
std::string DescriptionStart(const StationTile& tile) {
    return tile.slot + ", " + tile.device + ": ";
}

constexpr std::string_view kFailedMark = "✗ ";

// The verdict of `tile` in words: "programmed A-07", "error A-07: Błąd weryfikacji 2" (the
// transfer log's own reason), "interrupted A-07"; empty for a tile with no unit's end on it.
std::string VerdictWords(const StationTile& tile) {
    switch (tile.verdict) {
        case TileVerdict::Programmed:
            return Format(Tr("programmed %s"), tile.unit);
        case TileVerdict::Failed:
            // The verdict's text is the mark, the unit and the log's reason.
            return Format(Tr("error %s"), tile.verdictText.substr(kFailedMark.size()));
        case TileVerdict::Waiting:
            return tile.unit.empty() ? std::string() : Format(Tr("interrupted %s"), tile.unit);
        case TileVerdict::Working:
            break;
    }
    return {};
}

// `words` (the phase, or the verdict in words) with the phase's detail: which block and try, why
// the port or the journal cannot be used, how many attempts wait to be recorded, that an ended
// attempt is not recorded yet.
std::string WithDetail(const std::string& words, const PortState& state) {
    switch (state.phase) {
        case PortPhase::WritingBlock:
            // TRANSLATORS: "Block 2 of 3": the phase's word, the block being written.
            return state.blockAttempt > 1 ? Format(Tr("%s %s of 3, attempt %s"), words, state.block,
                                                   state.blockAttempt)
                                          : Format(Tr("%s %s of 3"), words, state.block);
        case PortPhase::PortNotOpened:
        case PortPhase::JournalUnreachable:
            return state.message.empty() ? words : words + ": " + state.message;
        case PortPhase::RecordingKept:
            return words + " (" + std::to_string(state.attemptsKept) + ")";
        case PortPhase::Done:
        case PortPhase::Failed:
        case PortPhase::Interrupted:
            return state.onlyKept ? Format(Tr("%s – waiting to be recorded in the journal"), words)
                                  : words;
        default:
            return words;
    }
}

std::string Clock(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

constexpr char kNothingToTell[] = "–";

}  // namespace

StationTile FirstTile(std::string slot, std::string device) {
    StationTile tile;
    tile.slot = std::move(slot);
    tile.device = std::move(device);
    return NextTile(tile, PortState{});
}

StationTile NextTile(const StationTile& previous, const PortState& state) {
    const PhaseWords& words = WordsOf(state.phase);
    StationTile tile = previous;
    tile.phase = WithDetail(Tr(words.shown), state);
    const std::string spoken = WithDetail(Tr(words.spoken), state);

    // Until the port waits for a module again the module is still in place (or the port lost,
    // or the station stopped): what was done to it stays in sight.
    const bool endsAttempt = state.phase == PortPhase::Done || state.phase == PortPhase::Failed ||
                             state.phase == PortPhase::Interrupted;
    if (!endsAttempt && state.unit.empty() && state.phase != PortPhase::WaitingForModule &&
        !previous.unit.empty()) {
        tile.description = DescriptionStart(tile) + spoken + ", " + VerdictWords(previous);
        return tile;
    }

    tile.unit = state.unit;
    tile.verdict = words.verdict;
    if (state.phase == PortPhase::WritingBlock) {
        tile.progress = ProgressAtStep(state.block);
    } else if (words.progress >= 0) {
        tile.progress = words.progress;
    }
    switch (state.phase) {
        case PortPhase::Done:
            tile.verdictText = "✓ " + state.unit;
            break;
        case PortPhase::Failed:
            tile.verdictText = std::string(kFailedMark) + state.unit + ": " + state.message;
            break;
        case PortPhase::Interrupted:
            tile.verdictText = Format(Tr("Interrupted: %s"), state.unit);
            break;
        default:
            tile.verdictText = words.verdict == TileVerdict::Working
                                   ? Format(Tr("Programming %s"), state.unit)
                                   : std::string(Tr("Waiting"));
            tile.description =
                DescriptionStart(tile) + (state.unit.empty() ? spoken : state.unit + ", " + spoken);
            return tile;
    }
    tile.description = DescriptionStart(tile) + WithDetail(VerdictWords(tile), state);
    return tile;
}

std::string OtherStationLine(const station::StationAtWork& other) {
    return Format(Tr("%s: programmed %s, failed %s, in progress %s"), other.name, other.programmed,
                  other.failed, other.inHand);
}

StationTallies TalliesOf(const TallyInputs& inputs,
                         const std::function<std::string(std::int64_t)>& timeOfDay) {
    const station::UnitQueue::Counts& counts = inputs.counts;
    StationTallies tallies;
    tallies.programmed = counts.programmed;
    tallies.failed = counts.failed;
    const std::size_t ended = counts.programmed + counts.failed;
    tallies.left = counts.total > ended ? counts.total - ended : 0;
    tallies.inHand = counts.underWay;
    const std::int64_t elapsedUs = inputs.elapsedUs > 0 ? inputs.elapsedUs : 0;
    tallies.elapsed = Clock(elapsedUs / 1'000'000);

    const std::size_t programmedNow = counts.programmed > inputs.programmedAtStart
                                          ? counts.programmed - inputs.programmedAtStart
                                          : 0;
    tallies.rate = kNothingToTell;
    tallies.expectedEnd = kNothingToTell;
    if (programmedNow == 0 || elapsedUs == 0) {
        return tallies;
    }
    const double perUs = static_cast<double>(programmedNow) / static_cast<double>(elapsedUs);
    tallies.rate = Format(Tr("%s units/h"), std::llround(perUs * 3600e6));
    if (tallies.left > 0 && timeOfDay) {
        tallies.expectedEnd =
            timeOfDay(std::llround(static_cast<double>(tallies.left) / perUs / 1e6));
    }
    return tallies;
}

}  // namespace telikon
