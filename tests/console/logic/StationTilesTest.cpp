// What a station window's tiles and tallies show of the port states and counts a run reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StationTiles.h"
#include "Texts.h"

namespace telikon {
namespace {

using station::PortPhase;
using station::PortState;
using station::UnitOutcome;

// One state a port reports and the tile it leaves, each after the one before.
struct Shown {
    // The phase line as the operator reads it, in whatever language is set when the tile is built.
    std::string phase;
    // Percent done; the expected values step by sixths, truncated: block 1 of 3 is 16, block 3 is
    // 50, the restart 66, verification 83 and a finished unit 100.
    int progress;
    TileVerdict verdict;
    std::string verdictText;
    std::string description;  // after "Gniazdo 1, /dev/pts/3: "
};
// One input state paired with the tile it must produce, given the tile the earlier steps left.
struct Step {
    PortState state;
    Shown shown;
};

// The tiles in Polish, as an operator who reads Polish sees them; English in its own cases.
class StationTiles : public ::testing::Test {
  protected:
    // Polish is set before each test, so every expected text here is Polish unless a test switches
    // language itself.
    void SetUp() override { SetTextLanguage("pl"); }
    // Resets to the empty language code, which InEnglish shows gives English, so no later test
    // inherits Polish.
    void TearDown() override { SetTextLanguage(""); }
};

// Folds each state into the tile left by the step before, so a step's expectations hold only in
// this order. A verdict carried over a Stop, or cleared when a module is awaited, depends on what
// earlier steps produced.
void Follow(const std::vector<Step>& steps, const std::string& slot = "Gniazdo 1") {
    StationTile tile = FirstTile(slot, "/dev/pts/3");
    for (const Step& step : steps) {
        const Shown& shown = step.shown;
        // Steps have no names, so a failing expectation is labelled with its expected phase.
        SCOPED_TRACE(shown.phase);
        // The next tile is computed from the previous tile and the new state, not from the state
        // alone.
        tile = NextTile(tile, step.state);
        EXPECT_EQ(tile.slot, slot);
        EXPECT_EQ(tile.device, "/dev/pts/3");
        EXPECT_EQ(tile.phase, shown.phase);
        EXPECT_EQ(tile.progress, shown.progress);
        EXPECT_EQ(tile.verdict, shown.verdict);
        EXPECT_EQ(tile.verdictText, shown.verdictText);
        // The description always starts with "slot, device: ". After a verdict it ends with that
        // verdict, unless the port is waiting for a new module.
        EXPECT_EQ(tile.description, slot + ", /dev/pts/3: " + shown.description);
    }
}

// Shorthands that keep the step tables on few lines.
constexpr auto Waiting = TileVerdict::Waiting;
constexpr auto Working = TileVerdict::Working;

// A unit through every step to its verdict, which outlives the station's stop and goes only
// once the module is off.
TEST_F(StationTiles, AUnitProgrammedAndItsVerdictKeptUntilTheModuleIsOff) {
    // A tile that has received no state already reads as waiting for a module.
    EXPECT_EQ(FirstTile("Gniazdo 1", "/dev/pts/3").phase, "Oczekiwanie na moduł");
    // Once Done, a lost port or a stop keeps progress at 100 and the "✓ A-07" verdict, adding it
    // to the description. Only WaitingForModule resets the tile to 0 and Waiting.
    Follow({
        {{.phase = PortPhase::PortNotOpened, .message = "Permission denied"},
         {"Brak portu: Permission denied", 0, Waiting, "Oczekiwanie",
          "brak portu: Permission denied"}},
        {{.phase = PortPhase::NoUnitWaiting},
         {"Moduł czeka na jednostkę", 0, Waiting, "Oczekiwanie", "moduł czeka na jednostkę"}},
        {{.phase = PortPhase::Connecting, .unit = "A-07"},
         {"Łączenie", 0, Working, "Programowanie A-07", "A-07, łączenie"}},
        {{.phase = PortPhase::WritingBlock, .unit = "A-07", .block = 1, .blockAttempt = 1},
         {"Blok 1 z 3", 16, Working, "Programowanie A-07", "A-07, blok 1 z 3"}},
        {{.phase = PortPhase::WritingBlock, .unit = "A-07", .block = 2, .blockAttempt = 2},
         {"Blok 2 z 3, próba 2", 33, Working, "Programowanie A-07", "A-07, blok 2 z 3, próba 2"}},
        {{.phase = PortPhase::Restarting, .unit = "A-07"},
         {"Restart modułu", 66, Working, "Programowanie A-07", "A-07, restart modułu"}},
        {{.phase = PortPhase::Verifying, .unit = "A-07"},
         {"Weryfikacja", 83, Working, "Programowanie A-07", "A-07, weryfikacja"}},
        {{.phase = PortPhase::Done, .unit = "A-07", .outcome = UnitOutcome::Programmed},
         {"Zaprogramowany", 100, TileVerdict::Programmed, "✓ A-07", "zaprogramowany A-07"}},
        {{.phase = PortPhase::PortNotOpened, .message = "No such device"},
         {"Brak portu: No such device", 100, TileVerdict::Programmed, "✓ A-07",
          "brak portu: No such device, zaprogramowany A-07"}},
        {{.phase = PortPhase::Stopped},
         {"Zatrzymany", 100, TileVerdict::Programmed, "✓ A-07", "zatrzymany, zaprogramowany A-07"}},
        {{.phase = PortPhase::WaitingForModule},
         {"Oczekiwanie na moduł", 0, Waiting, "Oczekiwanie", "oczekiwanie na moduł"}},
    });
}

// A failure says why in the log's words; the journal away and kept attempts say so; an
// interrupted unit is no failure.
TEST_F(StationTiles, AFailureTheJournalAwayAndAnInterruption) {
    // With onlyKept, "waiting to be recorded in the journal" is added to the phase and
    // description; after Stopped that suffix is gone. An interruption leaves a Waiting verdict
    // with its own text, not Failed, and Finished keeps it.
    Follow({
        {{.phase = PortPhase::WritingBlock, .unit = "A-08", .block = 3, .blockAttempt = 1},
         {"Blok 3 z 3", 50, Working, "Programowanie A-08", "A-08, blok 3 z 3"}},
        {{.phase = PortPhase::Failed,
          .unit = "A-08",
          .outcome = UnitOutcome::Verification,
          .message = "Błąd weryfikacji 3",
          .onlyKept = true},
         {"Błąd – czeka na zapis w dzienniku", 50, TileVerdict::Failed,
          "✗ A-08: Błąd weryfikacji 3",
          "błąd A-08: Błąd weryfikacji 3 – czeka na zapis w dzienniku"}},
        {{.phase = PortPhase::Stopped},
         {"Zatrzymany", 50, TileVerdict::Failed, "✗ A-08: Błąd weryfikacji 3",
          "zatrzymany, błąd A-08: Błąd weryfikacji 3"}},
        {{.phase = PortPhase::WaitingForModule},
         {"Oczekiwanie na moduł", 0, Waiting, "Oczekiwanie", "oczekiwanie na moduł"}},
        {{.phase = PortPhase::JournalUnreachable,
          .message = "connection refused",
          .attemptsKept = 1},
         {"Dziennik niedostępny: connection refused", 0, Waiting, "Oczekiwanie",
          "dziennik niedostępny: connection refused"}},
        {{.phase = PortPhase::RecordingKept, .attemptsKept = 2},
         {"Zapis zachowanych prób (2)", 0, Waiting, "Oczekiwanie", "zapis zachowanych prób (2)"}},
        {{.phase = PortPhase::Interrupted,
          .unit = "A-09",
          .outcome = UnitOutcome::Interrupted,
          .message = "stopped by the operator"},
         {"Przerwano", 0, Waiting, "Przerwano: A-09", "przerwano A-09"}},
        {{.phase = PortPhase::Finished},
         {"Koniec", 0, Waiting, "Przerwano: A-09", "koniec, przerwano A-09"}},
    });
}

// The same tile in English: every phase and verdict with its details.
TEST_F(StationTiles, InEnglish) {
    // Switched for this test only; TearDown clears it again.
    SetTextLanguage("");
    EXPECT_EQ(FirstTile("Slot 1", "/dev/pts/3").phase, "Waiting for a module");
    // No step here resets progress: the failure, RecordingKept and Interrupted all keep the 100
    // left by A-07. RecordingKept also keeps A-08's failure in its verdict and description.
    Follow(
        {
            {{.phase = PortPhase::WritingBlock, .unit = "A-07", .block = 2, .blockAttempt = 2},
             {"Block 2 of 3, attempt 2", 33, Working, "Programming A-07",
              "A-07, block 2 of 3, attempt 2"}},
            {{.phase = PortPhase::Done,
              .unit = "A-07",
              .outcome = UnitOutcome::Programmed,
              .onlyKept = true},
             {"Done – waiting to be recorded in the journal", 100, TileVerdict::Programmed,
              "✓ A-07", "programmed A-07 – waiting to be recorded in the journal"}},
            {{.phase = PortPhase::Stopped},
             {"Stopped", 100, TileVerdict::Programmed, "✓ A-07", "stopped, programmed A-07"}},
            {{.phase = PortPhase::Failed,
              .unit = "A-08",
              .outcome = UnitOutcome::Verification,
              .message = "Verification error 3"},
             {"Error", 100, TileVerdict::Failed, "✗ A-08: Verification error 3",
              "error A-08: Verification error 3"}},
            {{.phase = PortPhase::RecordingKept, .attemptsKept = 2},
             {"Recording kept attempts (2)", 100, TileVerdict::Failed,
              "✗ A-08: Verification error 3",
              "recording kept attempts (2), error A-08: Verification error 3"}},
            {{.phase = PortPhase::Interrupted, .unit = "A-09", .outcome = UnitOutcome::Interrupted},
             {"Interrupted", 100, Waiting, "Interrupted: A-09", "interrupted A-09"}},
            {{.phase = PortPhase::WaitingForModule},
             {"Waiting for a module", 0, Waiting, "Waiting", "waiting for a module"}},
        },
        "Slot 1");
    // 31 programmed in this run over 15 minutes, none before it, gives 31 / 0.25 h = 124 an hour.
    // The end-time formatter returns "+" because only the rate is checked here.
    const StationTallies tallies = TalliesOf({{.programmed = 31, .total = 40}, 0, 15 * 60'000'000},
                                             [](std::int64_t) { return "+"; });
    EXPECT_EQ(tallies.rate, "124 units/h");
}

// One line per other station, built from its name and three counts; the labels follow the language
// in force at the call.
TEST_F(StationTiles, AnotherStationsLine) {
    const station::StationAtWork other{.name = "B2", .programmed = 40, .failed = 1, .inHand = 3};
    EXPECT_EQ(OtherStationLine(other), "B2: zaprogramowane 40, nieudane 1, w toku 3");
    SetTextLanguage("");
    EXPECT_EQ(OtherStationLine(other), "B2: programmed 40, failed 1, in progress 3");
}

// Formats the projected end as seconds from now, so the expected tallies show the raw figure.
std::string InSeconds(std::int64_t seconds) {
    return "+" + std::to_string(seconds) + " s";
}

// Only units programmed in this run count toward the rate and the projected end.
TEST_F(StationTiles, TalliesCountThisRunsRateAndTellTheEnd) {
    constexpr std::int64_t kMinuteUs = 60'000'000;
    struct Case {
        const char* name;
        // The run's counts, how many of the programmed units came before this run, and the elapsed
        // time in microseconds.
        TallyInputs inputs;
        // Programmed, failed, left, in hand, rate, elapsed time as h:mm:ss, and the projected end.
        StationTallies expected;
    };
    // Left is total less programmed and failed, so units under way count as left: 18 − 5 − 1 = 12
    // and 137 − 35 − 2 = 100. With 5 programmed and 5 before the run, none are new, so rate and
    // end are "–"; 3723 s reads 1:02:03. Then 100 × 3600 / 124 = 2903.2 gives "+2903 s". Lastly, 9
    // in ten minutes is 54 an hour, and with nothing left the end is "–".
    const Case cases[] = {
        {"before the first unit of this run",
         {{.programmed = 5, .failed = 1, .underWay = 2, .waiting = 10, .total = 18},
          5,
          3723'000'000},
         {5, 1, 12, 2, "–", "1:02:03", "–"}},
        // 31 in a quarter of an hour, the 4 programmed before this run not counted: 124 an hour,
        // and the 100 left take 100/124 of an hour.
        {"units of this run",
         {{.programmed = 35, .failed = 2, .underWay = 1, .total = 137}, 4, 15 * kMinuteUs},
         {35, 2, 100, 1, "124 szt./h", "0:15:00", "+2903 s"}},
        {"every unit ended",
         {{.programmed = 9, .failed = 1, .total = 10}, 0, 10 * kMinuteUs},
         {9, 1, 0, 0, "54 szt./h", "0:10:00", "–"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares whole tallies, so every field, formatted texts included, must match.
        EXPECT_EQ(TalliesOf(c.inputs, InSeconds), c.expected);
    }
}

}  // namespace
}  // namespace telikon
