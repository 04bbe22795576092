#include "StationTiles.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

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
    {PortPhase::WaitingForModule, "Oczekiwanie na moduł", "oczekiwanie na moduł",
     TileVerdict::Waiting, 0},
    {PortPhase::PortNotOpened, "Brak portu", "brak portu", TileVerdict::Waiting, 0},
    {PortPhase::NoUnitWaiting, "Moduł czeka na jednostkę", "moduł czeka na jednostkę",
     TileVerdict::Waiting, 0},
    {PortPhase::JournalUnreachable, "Dziennik niedostępny", "dziennik niedostępny",
     TileVerdict::Waiting, 0},
    {PortPhase::RecordingKept, "Zapis zachowanych prób", "zapis zachowanych prób",
     TileVerdict::Waiting, 0},
    {PortPhase::Connecting, "Łączenie", "łączenie", TileVerdict::Working, ProgressAtStep(0)},
    {PortPhase::WritingBlock, "Blok", "blok", TileVerdict::Working, -1},
    {PortPhase::Restarting, "Restart modułu", "restart modułu", TileVerdict::Working,
     ProgressAtStep(4)},
    {PortPhase::Verifying, "Weryfikacja", "weryfikacja", TileVerdict::Working, ProgressAtStep(5)},
    {PortPhase::Done, "Zaprogramowany", "zaprogramowany", TileVerdict::Programmed, 100},
    {PortPhase::Failed, "Błąd", "błąd", TileVerdict::Failed, -1},
    {PortPhase::Interrupted, "Przerwano", "przerwano", TileVerdict::Waiting, -1},
    {PortPhase::Stopped, "Zatrzymany", "zatrzymany", TileVerdict::Waiting, -1},
    {PortPhase::Finished, "Koniec", "koniec", TileVerdict::Waiting, -1},
};

const PhaseWords& WordsOf(PortPhase phase) {
    for (const PhaseWords& words : kPhaseWords) {
        if (words.phase == phase) {
            return words;
        }
    }
    return kPhaseWords[0];
}

// "Gniazdo 1, /dev/pts/3: ": what every description of the tile begins with.
std::string DescriptionStart(const StationTile& tile) {
    return tile.slot + ", " + tile.device + ": ";
}

constexpr std::string_view kFailedMark = "✗ ";

// The verdict of `tile` in words: "zaprogramowany A-07", "błąd A-07: Błąd weryfikacji 2",
// "przerwano A-07"; empty for a tile with no unit's end on it.
std::string VerdictWords(const StationTile& tile) {
    switch (tile.verdict) {
        case TileVerdict::Programmed:
            return "zaprogramowany " + tile.unit;
        case TileVerdict::Failed:
            // The verdict's text is the mark, the unit and the log's reason.
            return "błąd " + tile.verdictText.substr(kFailedMark.size());
        case TileVerdict::Waiting:
            return tile.unit.empty() ? std::string() : "przerwano " + tile.unit;
        case TileVerdict::Working:
            break;
    }
    return {};
}

// The phase's detail: which block and try, why the port or the journal cannot be used, how many
// attempts wait to be recorded, that an ended attempt is not recorded yet.
std::string Detail(const PortState& state) {
    switch (state.phase) {
        case PortPhase::WritingBlock: {
            std::string detail = " " + std::to_string(state.block) + " z 3";
            if (state.blockAttempt > 1) {
                detail += ", próba " + std::to_string(state.blockAttempt);
            }
            return detail;
        }
        case PortPhase::PortNotOpened:
        case PortPhase::JournalUnreachable:
            return state.message.empty() ? std::string() : ": " + state.message;
        case PortPhase::RecordingKept:
            return " (" + std::to_string(state.attemptsKept) + ")";
        case PortPhase::Done:
        case PortPhase::Failed:
        case PortPhase::Interrupted:
            return state.onlyKept ? " – czeka na zapis w dzienniku" : std::string();
        default:
            return {};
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
    const std::string detail = Detail(state);
    StationTile tile = previous;
    tile.phase = words.shown + detail;
    const std::string spoken = words.spoken + detail;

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
            tile.verdictText = "Przerwano: " + state.unit;
            break;
        default:
            tile.verdictText = words.verdict == TileVerdict::Working ? "Programowanie " + state.unit
                                                                     : std::string("Oczekiwanie");
            tile.description =
                DescriptionStart(tile) + (state.unit.empty() ? spoken : state.unit + ", " + spoken);
            return tile;
    }
    tile.description = DescriptionStart(tile) + VerdictWords(tile) + detail;
    return tile;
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
    tallies.rate = std::to_string(std::llround(perUs * 3600e6)) + " szt./h";
    if (tallies.left > 0 && timeOfDay) {
        tallies.expectedEnd =
            timeOfDay(std::llround(static_cast<double>(tallies.left) / perUs / 1e6));
    }
    return tallies;
}

}  // namespace telikon
