// The station window's logic on a recording view, with the station's one port on a fake module
// and a job in a temporary folder: the run goes on threads of its own while the test, as the
// window's thread, drains what it reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ConfigFile.h"
#include "FakeClock.h"
#include "FakeModule.h"
#include "FakeSerialLine.h"
#include "ImageLayout.h"
#include "JournalLocation.h"
#include "PageTexts.h"
#include "StationReport.h"
#include "StationWindowLogic.h"
#include "TakePostgresServer.h"
#include "TempDir.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace telikon {
namespace {

using testing::FakeModule;

constexpr std::size_t kBlock1 = kWriteRanges[0].offset;
constexpr std::size_t kBlock2 = kWriteRanges[1].offset;
constexpr char kPort[] = "/dev/telikon-fake-a";
constexpr std::int64_t kMinuteUs = 60'000'000;

PortDescription FakePort(std::string device = kPort) {
    PortDescription port;
    port.device = std::move(device);
    port.manufacturer = "FTDI";
    port.product = "FT232R USB UART";
    port.serial = "A10K1234";
    return port;
}

// Everything the logic asks of its window, recorded; the answers the test scripts.
class RecordingView final : public StationWindowView {
  public:
    void ShowSetup(const StationSetupView& shown) override { setup = shown; }
    void ShowTileCount(std::size_t count) override { tiles.assign(count, {}); }
    void ShowTile(std::size_t index, const StationTile& tile) override {
        ASSERT_LT(index, tiles.size());
        tiles[index] = tile;
        verdicts.push_back(tile.verdictText);
    }
    void ShowTallies(const StationTallies& shown) override { tallies = shown; }
    void ShowOtherStations(const std::vector<station::StationAtWork>&) override {}
    void ShowMode(StationMode mode) override { modes.push_back(mode); }
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    bool Confirm(std::string_view question) override {
        questions.emplace_back(question);
        return confirm;
    }
    std::optional<std::string> AskPassword(std::string_view prompt) override {
        prompts.emplace_back(prompt);
        if (passwords.empty()) {
            return std::nullopt;  // Anuluj
        }
        std::optional<std::string> answer = passwords.front();
        passwords.erase(passwords.begin());
        return answer;
    }
    std::optional<std::string> AskFileName(StationFileDialog kind) override {
        const auto found = fileNames.find(kind);
        return found != fileNames.end() ? std::optional(found->second) : std::nullopt;
    }
    void PlaySound(StationSound sound) override { sounds.push_back(sound); }
    std::vector<PortDescription> RefreshedPorts() override { return ports; }
    void Close() override { ++closes; }
    void ShowReportStatus(std::string_view text) override { reportStatus.emplace_back(text); }
    bool OpenDocument(const std::string& path) override {
        opened.push_back(path);
        return opens;
    }

    StationMode Mode() const { return modes.empty() ? StationMode::Setup : modes.back(); }

    // Scripted.
    std::vector<PortDescription> ports{FakePort()};
    std::map<StationFileDialog, std::string> fileNames;
    std::vector<std::optional<std::string>> passwords;  // the answers to AskPassword, in order
    bool confirm = false;
    bool opens = true;

    // Recorded.
    StationSetupView setup;
    std::vector<StationTile> tiles;
    std::vector<std::string> verdicts;  // of every tile shown, in order
    StationTallies tallies;
    std::vector<StationMode> modes;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> prompts;  // of AskPassword
    std::vector<StationSound> sounds;
    std::vector<std::string> reportStatus;
    std::vector<std::string> opened;
    int closes = 0;
};

// A clock that tells each thread its own time: the window's thread (the test's) reads the time
// the test sets, the port's thread the fake line's simulated time, which moves as the line
// sleeps. Neither thread touches the other's.
class ThreadClock final : public Clock {
  public:
    explicit ThreadClock(testing::FakeClock& port) : port_(port) {}
    std::int64_t NowUs() override { return OnWindow() ? windowUs : port_.NowUs(); }
    void SleepUntilUs(std::int64_t deadlineUs) override { port_.SleepUntilUs(deadlineUs); }

    std::int64_t windowUs = 0;

  private:
    bool OnWindow() const { return std::this_thread::get_id() == window_; }
    testing::FakeClock& port_;
    std::thread::id window_ = std::this_thread::get_id();
};

// Holds the port's thread inside a module's write until the test lets it go.
class Gate {
  public:
    void Pass() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// Public: the refusals' cases spoil a saved job through it. The window speaks Polish to its
// operator here, as the station's own texts it shows do; EnglishSetup shows the other language.
class StationWindowLogicTest : public ::testing::Test {
  public:
    StationWindowLogicTest() {
        SetTextLanguage("pl");
        ConfigImage image{};
        EXPECT_TRUE(WriteConfigFile(dir_ / "site.tkn", image).ok());
        Write("units.csv", "unit,phone1\nA-01,600100200\nA-02,600100201\n");
        module_.memory.fill(0xA5);  // what is not stored does not read back as sent
        view_.fileNames = {{StationFileDialog::Template, Path("site.tkn")},
                           {StationFileDialog::Table, Path("units.csv")},
                           {StationFileDialog::SaveJob, Path("job.tkj")},
                           {StationFileDialog::OpenJob, Path("job.tkj")}};
        logic_ = MakeLogic();
    }
    ~StationWindowLogicTest() override {
        gate_.Open();  // a run held in a write goes on to its end as the logic cuts it off
        SetTextLanguage("");
    }

    std::unique_ptr<StationWindowLogic> MakeLogic() {
        return std::make_unique<StationWindowLogic>(
            view_, StationWindowLogic::Options{
                       .wake =
                           [this] {
                               {
                                   std::lock_guard lock(wakeMutex_);
                                   woken_ = true;
                               }
                               wakeUp_.notify_all();
                           },
                       .portFactory = line_.Factory(),
                       .clock = &clock_,
                       .describe = {},
                       .timeOfDay = [](std::int64_t s) { return "+" + std::to_string(s); }});
    }
    // The window opened afresh as `telikon-console --station job.tkj` opens it.
    void ReopenWithJob() {
        logic_.reset();
        RecordingView fresh;
        fresh.ports = view_.ports;
        fresh.fileNames = view_.fileNames;
        view_ = fresh;
        logic_ = MakeLogic();
        logic_->Begin(Path("job.tkj"));
    }

    std::string Path(const std::string& name) const { return Utf8FromPath(dir_ / name); }
    void Write(const std::string& name, const std::string& text) const {
        test::WriteBytes(dir_ / name, {text.begin(), text.end()});
    }

    // A job of the table's units on the one port, as an engineer sets it up.
    void SetUp() override {
        logic_->Begin("");
        logic_->ChooseTemplate();
        logic_->ChooseTable();
        logic_->EditJournal(Path("journal.sqlite"));
        logic_->ChoosePort(0, true);
    }

    // Drains whatever the run reports, as the window does on each wake, until `done`.
    bool DrainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            {
                std::unique_lock lock(wakeMutex_);
                if (!wakeUp_.wait_until(lock, deadline, [this] { return woken_; })) {
                    return false;
                }
                woken_ = false;
            }
            logic_->Drain();
        }
        return true;
    }
    bool DrainToEnd() {
        return DrainUntil([this] { return view_.Mode() == StationMode::Ended; });
    }
    bool DrainToPhase(const std::string& phase) {
        return DrainUntil([&] { return !view_.tiles.empty() && view_.tiles[0].phase == phase; });
    }

    // The module is taken off after each attempt and put back for the next (two probes go
    // unanswered). The `failing` attempts (the first is 1) never keep block 2, so each fails at
    // its verification; the gate holds attempt `gatedAttempt` in block 2.
    void ScriptModule(std::set<int> failing, int gatedAttempt = 0) {
        FakeModule& module = module_;
        module.storeWrite = [this, failing, gatedAttempt, attempt = 0, last = std::size_t{0},
                             block2Tries = 0](const FakeModule::Frame& frame) mutable {
            if (frame.address == kBlock1 && last != kBlock1) {
                ++attempt;
            }
            last = frame.address;
            if (frame.address != kBlock2) {
                return true;
            }
            if (attempt == gatedAttempt) {
                gate_.Pass();
            }
            if (!failing.contains(attempt)) {
                return true;
            }
            if (++block2Tries % 4 == 0) {
                module_.versionReplies = {"", ""};
            }
            // Not even what an earlier unit left there reads back as sent.
            std::fill_n(module_.memory.begin() + kBlock2, frame.count, 0xA5);
            return false;
        };
        module.bendRead = [this, restarts = 0](const FakeModule::Frame&,
                                               std::vector<std::uint8_t> reply) mutable {
            // The read-back after a restart: the module comes off once it is read.
            if (module_.restarts > restarts) {
                restarts = module_.restarts;
                module_.versionReplies = {"", ""};
            }
            return reply;
        };
    }

    test::TempDir dir_;
    testing::FakeClock portClock_;
    ThreadClock clock_{portClock_};
    testing::FakeSerialLine line_{portClock_};
    FakeModule module_{line_};
    Gate gate_;
    RecordingView view_;

    std::mutex wakeMutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;

    std::unique_ptr<StationWindowLogic> logic_;  // last: its run is gone before the fakes
};

TEST_F(StationWindowLogicTest, TheSetupListsTheTableAndThePortsUnderTheirSlotLabels) {
    const StationSetupView& setup = view_.setup;
    EXPECT_EQ(setup.encoding, "UTF-8");
    EXPECT_EQ(setup.unitCount, "2 moduły");
    ASSERT_EQ(setup.ports.size(), 1u);
    EXPECT_EQ(setup.ports[0],
              (StationPortRow{kPort, std::string(kPort) + " – FTDI FT232R USB UART (A10K1234)",
                              true, true, "Gniazdo 1"}));
    EXPECT_TRUE(setup.problems.empty());
    EXPECT_TRUE(logic_->CanStart());

    // More ports than tiles: the first sixteen are listed. Default labels follow the chosen
    // ports' order; a named one stays.
    view_.ports.clear();
    for (int i = 0; i < 20; ++i) {
        view_.ports.push_back(FakePort("/dev/ttyUSB" + std::to_string(i)));
    }
    logic_->RefreshPorts();
    ASSERT_EQ(setup.ports.size(), 16u);
    EXPECT_FALSE(setup.ports[0].present);
    logic_->ChoosePort(0, false);
    logic_->ChoosePort(2, true);
    logic_->ChoosePort(3, true);
    logic_->EditSlotLabel(3, "Lewy");
    logic_->ChoosePort(5, true);
    logic_->ChoosePort(2, false);
    EXPECT_EQ(logic_->Job().choice.ports,
              (std::vector<std::string>{"/dev/ttyUSB2", "/dev/ttyUSB4"}));
    EXPECT_EQ(logic_->Job().slotLabels, (std::vector<std::string>{"Lewy", "Gniazdo 2"}));
    EXPECT_EQ(setup.ports[5].slotLabel, "Gniazdo 2");

    // A bad table is listed by its lines, and nothing may start.
    Write("units.csv", "unit,pin\nA-01,12345\n");
    logic_->ChooseTable();
    EXPECT_EQ(setup.problems,
              std::vector<std::string>{Path("units.csv") + ":2: pin: PIN ma najwyżej 4 cyfry"});
    EXPECT_FALSE(logic_->CanStart());
    logic_->Start();
    EXPECT_EQ(view_.modes, std::vector<StationMode>{StationMode::Setup});

    // Saving refuses with every line that stops a start, each once.
    logic_->EditJournal("");
    logic_->SaveJob();
    EXPECT_EQ(view_.messages,
              std::vector<std::string>{"Zadanie nie zostało zapisane:\n" + Path("units.csv") +
                                       ":2: pin: PIN ma najwyżej 4 cyfry\nNie podano dziennika"});
}

// A whole run: A-01 programmed, A-02 failing all its three tries. The tiles follow the port,
// every attempt's end sounds, and the tallies count this run over the window's time.
// The count of the table's units in the form Polish gives each number.
TEST_F(StationWindowLogicTest, TheUnitCountTakesThePolishFormOfItsNumber) {
    const std::pair<std::size_t, const char*> cases[] = {
        {1, "1 moduł"},     {4, "4 moduły"},   {5, "5 modułów"},
        {12, "12 modułów"}, {22, "22 moduły"}, {112, "112 modułów"},
    };
    for (const auto& [count, shown] : cases) {
        SCOPED_TRACE(count);
        std::string table = "unit,phone1\n";
        for (std::size_t i = 0; i < count; ++i) {
            table += "U-" + std::to_string(i) + ",600100200\n";
        }
        Write("units.csv", table);
        logic_->ChooseTable();
        EXPECT_EQ(view_.setup.unitCount, shown);
    }
}

// An operator who reads English sees the same window in English: the choices not made, a port
// gone, the count and the question before an interruption.
TEST_F(StationWindowLogicTest, EnglishSetup) {
    SetTextLanguage("");
    view_.ports.clear();
    logic_ = MakeLogic();
    logic_->Begin("");
    EXPECT_EQ(view_.setup.problems,
              (std::vector<std::string>{"No template chosen", "No units table chosen",
                                        "No port chosen", "No journal given"}));
    logic_->ChooseTemplate();
    logic_->ChooseTable();
    EXPECT_EQ(view_.setup.unitCount, "2 modules");
    Write("units.csv", "unit,phone1\nA-01,600100200\n");
    logic_->ChooseTable();
    EXPECT_EQ(view_.setup.unitCount, "1 module");
    logic_->EditJournal(Path("journal.sqlite"));
    view_.ports = {FakePort()};
    logic_->RefreshPorts();
    logic_->ChoosePort(0, true);
    logic_->SaveJob();
    view_.ports.clear();
    ReopenWithJob();
    EXPECT_EQ(view_.setup.ports[0].description, std::string(kPort) + " – device absent");
    EXPECT_EQ(view_.setup.problems,
              (std::vector<std::string>{std::string(kPort) + ": no such port in the system"}));
}

TEST_F(StationWindowLogicTest, AWholeRunWithOneUnitFailing) {
    ScriptModule({2, 3, 4});
    logic_->Start();
    EXPECT_EQ(view_.Mode(), StationMode::Starting);
    EXPECT_TRUE(logic_->CanWriteReport());  // a batch under way may be looked at
    clock_.windowUs = 30 * kMinuteUs;
    ASSERT_TRUE(DrainToEnd());

    EXPECT_EQ(view_.modes, (std::vector<StationMode>{StationMode::Setup, StationMode::Starting,
                                                     StationMode::Running, StationMode::Ended}));
    EXPECT_EQ(view_.sounds,
              (std::vector<StationSound>{StationSound::Programmed, StationSound::Failed,
                                         StationSound::Failed, StationSound::Failed}));
    ASSERT_EQ(view_.tiles.size(), 1u);
    const StationTile& tile = view_.tiles[0];
    EXPECT_EQ(tile.slot, "Gniazdo 1");
    EXPECT_EQ(tile.device, kPort);
    EXPECT_EQ(tile.phase, "Koniec");
    EXPECT_EQ(tile.verdict, TileVerdict::Failed);
    EXPECT_EQ(tile.verdictText, "✗ A-02: Błąd weryfikacji 2");
    EXPECT_EQ(view_.tallies, (StationTallies{1, 1, 0, 0, "2 szt./h", "0:30:00", "–"}));
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_TRUE(logic_->CanStart());
}

// "Powtórz nieudane" gives A-02, which failed, new tries; A-01, programmed, and A-03, never
// tried, are not sent.
TEST_F(StationWindowLogicTest, RetryFailedProgramsOnlyTheUnitsThatFailed) {
    Write("units.csv", "unit,phone1\nA-01,600100200\nA-02,600100201\nA-03,600100202\n");
    logic_->ChooseTable();
    ScriptModule({2}, /*gatedAttempt=*/2);
    logic_->Start();
    ASSERT_TRUE(DrainUntil([this] {
        return !view_.tiles.empty() && view_.tiles[0].verdictText == "Programowanie A-02";
    }));
    logic_->FinishCurrent();
    gate_.Open();
    ASSERT_TRUE(DrainToEnd());
    ASSERT_EQ(view_.tiles[0].verdictText, "✗ A-02: Błąd weryfikacji 2");
    ASSERT_EQ(view_.tallies.left, 2u);

    ScriptModule({});
    const int restartsBefore = module_.restarts;
    ASSERT_TRUE(logic_->CanRetryFailed());
    logic_->RetryFailed();
    ASSERT_TRUE(DrainToEnd());

    EXPECT_EQ(module_.restarts - restartsBefore, 1);
    EXPECT_EQ(view_.tiles[0].verdictText, "✓ A-02");
    EXPECT_EQ(view_.tiles[0].phase, "Koniec");
    EXPECT_FALSE(logic_->Job().choice.retryFailed);  // a later Start is a plain one
}

// The ways a run is stopped, each with A-01 held in block 2 while its button is pressed.
struct StopCase {
    const char* name;
    std::function<void(StationWindowLogic&, RecordingView&)> stop;
    std::size_t questions;
    std::string verdictText;
    std::size_t programmed;
    std::vector<StationSound> sounds;
    int closes;
};

class StationStopTest : public StationWindowLogicTest,
                        public ::testing::WithParamInterface<StopCase> {};

TEST_P(StationStopTest, TheUnitInHandEndsAndNoOtherIsTaken) {
    const StopCase& c = GetParam();
    ScriptModule({}, /*gatedAttempt=*/1);
    logic_->Start();
    ASSERT_TRUE(DrainToPhase("Blok 2 z 3"));
    clock_.windowUs = 65'000'000;
    logic_->Tick();
    EXPECT_EQ(view_.tallies.elapsed, "0:01:05");
    c.stop(*logic_, view_);
    EXPECT_EQ(view_.Mode(), StationMode::Finishing);
    EXPECT_FALSE(logic_->CanFinishCurrent());
    gate_.Open();
    ASSERT_TRUE(DrainToEnd());

    EXPECT_EQ(view_.questions.size(), c.questions);
    EXPECT_EQ(view_.tiles[0].phase, "Zatrzymany");
    EXPECT_EQ(view_.tiles[0].verdictText, c.verdictText);
    EXPECT_EQ(view_.tallies.programmed, c.programmed);
    EXPECT_EQ(view_.tallies.left, 2 - c.programmed);
    EXPECT_EQ(view_.tallies.inHand, 0u);
    EXPECT_EQ(view_.sounds, c.sounds);
    EXPECT_EQ(view_.closes, c.closes);
    EXPECT_TRUE(logic_->CloseRequested());  // nothing runs: the window closes at once
}

INSTANTIATE_TEST_SUITE_P(Stops, StationStopTest,
                         ::testing::Values(
                             // The sound switched off meanwhile: the programmed module makes none.
                             StopCase{"FinishCurrent",
                                      [](StationWindowLogic& logic, RecordingView&) {
                                          logic.SetSound(false);
                                          logic.FinishCurrent();
                                      },
                                      0,
                                      "✓ A-01",
                                      1,
                                      {},
                                      0},
                             // Declined first: nothing changes. Confirmed: the attempt is cut off,
                             // and an interrupted unit is no failure to sound for.
                             StopCase{"Interrupt",
                                      [](StationWindowLogic& logic, RecordingView& view) {
                                          logic.Interrupt();
                                          EXPECT_EQ(view.Mode(), StationMode::Running);
                                          EXPECT_TRUE(logic.CanFinishCurrent());
                                          view.confirm = true;
                                          logic.Interrupt();
                                          EXPECT_FALSE(logic.CanInterrupt());
                                      },
                                      2,
                                      "Przerwano: A-01",
                                      0,
                                      {},
                                      0},
                             // Closing while running asks; once confirmed it finishes as "Zakończ
                             // po bieżących" and the window closes when the run has ended.
                             StopCase{"Close",
                                      [](StationWindowLogic& logic, RecordingView& view) {
                                          EXPECT_FALSE(logic.CloseRequested());
                                          EXPECT_EQ(view.Mode(), StationMode::Running);
                                          view.confirm = true;
                                          EXPECT_FALSE(logic.CloseRequested());
                                          EXPECT_FALSE(logic.CloseRequested());  // asked once only
                                          EXPECT_TRUE(logic.CanInterrupt());
                                      },
                                      2,
                                      "✓ A-01",
                                      1,
                                      {StationSound::Programmed},
                                      1}),
                         [](const ::testing::TestParamInfo<StopCase>& info) {
                             return std::string(info.param.name);
                         });

// A saved job opened again after something changed under it, or one that cannot be read: it
// says what, one line or one box, and nothing starts.
struct RefusalCase {
    const char* name;
    std::function<void(StationWindowLogicTest&)> spoil;
    std::function<std::string(const StationWindowLogicTest&)> problem;  // empty: a box instead
    bool mendedBySaving;
};

class StationRefusalTest : public StationWindowLogicTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StationRefusalTest, NothingStarts) {
    const RefusalCase& c = GetParam();
    logic_->SaveJob();
    ASSERT_TRUE(view_.messages.empty());
    c.spoil(*this);
    ReopenWithJob();

    const std::string problem = c.problem(*this);
    if (problem.empty()) {
        EXPECT_EQ(view_.messages.size(), 1u);
        EXPECT_EQ(view_.setup.jobFile, "");
    } else {
        EXPECT_TRUE(view_.messages.empty());
        EXPECT_EQ(view_.setup.jobFile, Path("job.tkj"));
        ASSERT_EQ(view_.setup.problems.size(), 1u);
        EXPECT_NE(view_.setup.problems[0].find(problem), std::string::npos)
            << view_.setup.problems[0];
    }
    EXPECT_FALSE(logic_->CanStart());
    EXPECT_FALSE(logic_->CanRetryFailed());
    logic_->Start();
    logic_->RetryFailed();
    EXPECT_EQ(view_.modes, std::vector<StationMode>{StationMode::Setup});
    EXPECT_EQ(module_.frames.size(), 0u);

    if (c.mendedBySaving) {
        logic_->SaveJob();
        EXPECT_TRUE(view_.setup.problems.empty());
        EXPECT_TRUE(logic_->CanStart());
    }
}

using Fixture = StationWindowLogicTest;
INSTANTIATE_TEST_SUITE_P(
    Jobs, StationRefusalTest,
    ::testing::Values(
        RefusalCase{"TableChanged",
                    [](Fixture& t) { t.Write("units.csv", "unit,phone1\nA-01,600100299\n"); },
                    [](const Fixture&) { return std::string("units.csv"); }, true},
        RefusalCase{"TemplateChanged",
                    [](Fixture& t) {
                        ConfigImage image{};
                        image[kBlock1 + 7] = 0x42;
                        EXPECT_TRUE(WriteConfigFile(t.dir_ / "site.tkn", image).ok());
                    },
                    [](const Fixture&) { return std::string("site.tkn"); }, true},
        RefusalCase{
            "PortGone", [](Fixture& t) { t.view_.ports.clear(); },
            [](const Fixture&) { return std::string(kPort) + ": nie ma takiego portu w systemie"; },
            false},
        RefusalCase{"Damaged", [](Fixture& t) { t.Write("job.tkj", "{\"template\": "); },
                    [](const Fixture&) { return std::string(); }, false},
        RefusalCase{"Missing",
                    [](Fixture& t) { std::filesystem::remove(PathFromUtf8(t.Path("job.tkj"))); },
                    [](const Fixture&) { return std::string(); }, false}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// A start that finds the journal unusable goes back to the setup, says why in a box and lists
// it; the journal mended, it may start.
TEST_F(StationWindowLogicTest, AJournalThatCannotBeOpenedStopsTheStart) {
    logic_->EditJournal(Path(""));
    ASSERT_TRUE(logic_->CanStart());  // the setup's checks do not open the journal
    logic_->Start();
    ASSERT_TRUE(DrainUntil([this] { return !view_.messages.empty(); }));

    EXPECT_EQ(view_.modes, (std::vector<StationMode>{StationMode::Setup, StationMode::Starting,
                                                     StationMode::Setup}));
    ASSERT_EQ(view_.setup.problems.size(), 1u);
    EXPECT_EQ(view_.messages[0], "Stanowisko nie ruszyło:\n" + view_.setup.problems[0]);
    EXPECT_EQ(module_.frames.size(), 0u);
    logic_->EditJournal(Path("journal.sqlite"));
    EXPECT_TRUE(view_.setup.problems.empty());
    EXPECT_TRUE(logic_->CanStart());
}

// "Raport": only with a journal named; the page is written off the window's thread beside a
// SQLite journal, one at a time, said on the status line and opened; a close box pressed
// meanwhile closes the window once it is open.
TEST_F(StationWindowLogicTest, TheReportIsWrittenBesideTheJournalAndOpened) {
    logic_->EditJournal("");
    EXPECT_FALSE(logic_->CanWriteReport());
    logic_->WriteReport();
    EXPECT_TRUE(view_.reportStatus.empty());

    logic_->EditJournal(Path("journal.sqlite"));
    std::unique_ptr<station::Journal> journal;
    ASSERT_TRUE(station::OpenJournalForStation(Path("journal.sqlite"), "A", journal).ok());
    journal.reset();
    logic_->WriteReport();
    EXPECT_FALSE(logic_->CanWriteReport());
    EXPECT_FALSE(logic_->CloseRequested());
    ASSERT_TRUE(DrainUntil([this] { return logic_->CanWriteReport(); }));

    const std::string page = Path("journal-raport.html");
    EXPECT_EQ(view_.reportStatus,
              (std::vector<std::string>{"Zapisywanie raportu do pliku " + page + "…",
                                        "Raport zapisany w pliku " + page}));
    EXPECT_TRUE(std::filesystem::exists(PathFromUtf8(page)));
    EXPECT_EQ(view_.opened, std::vector<std::string>{page});
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.closes, 1);
}

// A page that cannot be written or opened is said in a box; nothing else changes.
struct ReportFailureCase {
    const char* name;
    std::function<void(StationWindowLogicTest&)> spoil;
    std::string message;  // its start; the page's path follows where it is written
    bool opened;
};

class StationReportFailureTest : public StationWindowLogicTest,
                                 public ::testing::WithParamInterface<ReportFailureCase> {};

TEST_P(StationReportFailureTest, IsSaidInABox) {
    const ReportFailureCase& c = GetParam();
    std::unique_ptr<station::Journal> journal;
    ASSERT_TRUE(station::OpenJournalForStation(Path("journal.sqlite"), "A", journal).ok());
    journal.reset();
    c.spoil(*this);
    logic_->WriteReport();
    ASSERT_TRUE(DrainUntil([this] { return !view_.messages.empty(); }));

    const std::string page = Path("journal-raport.html");
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_TRUE(view_.messages[0].starts_with(c.message + page)) << view_.messages[0];
    EXPECT_EQ(view_.opened.size(), c.opened ? 1u : 0u);
    EXPECT_TRUE(logic_->CanWriteReport());
    EXPECT_TRUE(logic_->CanStart());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, StationReportFailureTest,
    ::testing::Values(
        ReportFailureCase{
            "JournalMissing",
            [](Fixture& t) { std::filesystem::remove(PathFromUtf8(t.Path("journal.sqlite"))); },
            "Raport nie został zapisany w pliku ", false},
        ReportFailureCase{"FolderInThePagesPlace",
                          [](Fixture& t) {
                              std::filesystem::create_directory(
                                  PathFromUtf8(t.Path("journal-raport.html")));
                          },
                          "Raport nie został zapisany w pliku ", false},
        ReportFailureCase{"NoBrowser", [](Fixture& t) { t.view_.opens = false; }, "Plik ", true}),
    [](const ::testing::TestParamInfo<ReportFailureCase>& info) {
        return std::string(info.param.name);
    });

TEST(StationReportPathTest, BesideTheJournalOrForADatabaseBesideTheJobOrTemplate) {
    const auto path = [](std::string journal, std::string name, std::string job) {
        station::StationChoice choice;
        choice.journal = std::move(journal);
        choice.stationName = std::move(name);
        choice.templateFile = "/site/szablon.tkn";
        return Utf8FromPath(StationReportPath(choice, job));
    };
    const std::string uri = "postgresql://floor@db/telikon";
    EXPECT_EQ(path("/batch/dziennik.sqlite", "A", "/jobs/z.tkj"), "/batch/dziennik-raport.html");
    EXPECT_EQ(path(uri, "Linia 2", "/jobs/z.tkj"), "/jobs/raport-Linia 2.html");
    EXPECT_EQ(path(uri, "", ""), "/site/raport-stanowisko.html");
    EXPECT_EQ(path(uri, "hala/3:A", ""), "/site/raport-hala_3_A.html");
}

// A window closed on a run that goes on is not held up: the run is cut off and waited for.
TEST_F(StationWindowLogicTest, ARunStillGoingIsCutOffWhenTheWindowGoes) {
    module_.silent = true;  // the port waits for a module that never answers
    logic_->Start();
    ASSERT_TRUE(DrainUntil([this] { return view_.Mode() == StationMode::Running; }));
    logic_.reset();
    EXPECT_EQ(module_.Count(FakeModule::Command::Write), 0);
}

// A shared journal whose role needs a password the URI, PGPASSWORD and the pgpass file do not
// give, on the tests' own server.
class StationPasswordTest : public StationWindowLogicTest {
  protected:
    void SetUp() override {
        StationWindowLogicTest::SetUp();
        TELIKON_TAKE_POSTGRES_SERVER(server_);
        unsetenv("PGPASSWORD");
        setenv("PGPASSFILE", Path("no-pgpass").c_str(), 1);
        logic_->EditJournal(UriWithout(server_->NewDatabase()));
        module_.silent = true;  // a station that started waits for a module
    }
    std::string UriWithout(const std::string& database) const {
        return "postgresql://station@/" + database + "?host=" + server_->SocketFolder().string();
    }
    // Every text the window was given to show, where a password must never be.
    std::string Shown() const {
        std::string shown;
        for (const std::string& text : view_.messages) {
            shown += text + "\n";
        }
        for (const std::string& text : view_.setup.problems) {
            shown += text + "\n";
        }
        return shown + view_.setup.journal;
    }

    test::PostgresServer* server_ = nullptr;
};

// Refused for want of a password, then for a wrong one (its server's line above the question),
// the station starts with the right one; the job saved afterwards holds none.
TEST_F(StationPasswordTest, IsAskedAgainUntilRightAndNeverKept) {
    view_.passwords = {"guess", test::PostgresServer::kStationPassword};
    logic_->Start();
    ASSERT_TRUE(DrainUntil([this] { return view_.Mode() == StationMode::Running; }));

    ASSERT_EQ(view_.prompts.size(), 2u);
    EXPECT_EQ(view_.prompts[0], "Hasło roli station na serwerze lokalnym:");
    EXPECT_NE(view_.prompts[1].find("password authentication failed for user \"station\""),
              std::string::npos)
        << view_.prompts[1];
    EXPECT_TRUE(view_.prompts[1].ends_with("\nHasło roli station na serwerze lokalnym:"));
    EXPECT_EQ(view_.prompts[1].find("postgresql://"), std::string::npos) << view_.prompts[1];
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_EQ(view_.modes, (std::vector<StationMode>{StationMode::Setup, StationMode::Starting,
                                                     StationMode::Starting, StationMode::Starting,
                                                     StationMode::Running}));

    view_.confirm = true;
    logic_->Interrupt();
    ASSERT_TRUE(DrainToEnd());
    logic_->SaveJob();
    const std::vector<std::uint8_t> bytes = test::ReadBytes(dir_ / "job.tkj");
    const std::string saved(bytes.begin(), bytes.end());
    EXPECT_NE(saved.find("postgresql://station@/"), std::string::npos) << saved;
    for (const std::string password : {"guess", test::PostgresServer::kStationPassword}) {
        EXPECT_EQ(saved.find(password), std::string::npos) << saved;
        EXPECT_EQ(Shown().find(password), std::string::npos) << Shown();
    }
    EXPECT_EQ(logic_->Job().choice.password, std::nullopt);

    // Kept for the window's life: the next start asks nothing.
    logic_->Start();
    ASSERT_TRUE(DrainUntil([this] { return view_.Mode() == StationMode::Running; }));
    EXPECT_EQ(view_.prompts.size(), 2u);
}

// Anuluj: back to the setup with the server's refusal, as a start without the question ends.
TEST_F(StationPasswordTest, AnulujLeavesTheRefusalInTheSetup) {
    logic_->Start();
    ASSERT_TRUE(DrainUntil([this] { return !view_.messages.empty(); }));

    EXPECT_EQ(view_.prompts.size(), 1u);
    EXPECT_EQ(view_.Mode(), StationMode::Setup);
    ASSERT_EQ(view_.setup.problems.size(), 1u);
    EXPECT_NE(view_.setup.problems[0].find("no password supplied"), std::string::npos)
        << view_.setup.problems[0];
    EXPECT_EQ(view_.messages[0], "Stanowisko nie ruszyło:\n" + view_.setup.problems[0]);
    EXPECT_TRUE(logic_->CanStart());
}

// Refusals a password cannot mend ask nothing: no server there, and a password the URI gives
// itself (the operator mends the URI).
TEST_F(StationPasswordTest, OtherRefusalsAskNothing) {
    const std::string database = server_->NewDatabase();
    const std::vector<std::pair<const char*, std::string>> cases{
        {"no server there",
         "postgresql://station@/" + database + "?host=" + Path("no-server-here")},
        {"password in the URI", server_->Uri(database, "station", "guess")},
    };
    for (const auto& [name, uri] : cases) {
        SCOPED_TRACE(name);
        view_.messages.clear();
        logic_->EditJournal(uri);
        logic_->Start();
        ASSERT_TRUE(DrainUntil([this] { return !view_.messages.empty(); }));
        EXPECT_TRUE(view_.prompts.empty());
        EXPECT_EQ(view_.Mode(), StationMode::Setup);
    }
}

}  // namespace
}  // namespace telikon
