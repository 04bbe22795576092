/*
 * Tests ConsoleLogic through a FakeView that records every box, log pane, lock and opened
 * document, and answers file and page dialogs from fields the test sets beforehand. A job the
 * logic hands to the worker is only stored, so the operation stays running until a Worker runs it
 * and reports its end; this lets a test act on the logic while it is busy. The fixture gives each
 * test its own OwnConfigFolder and TempDir, where configuration files are written intact or
 * damaged. The last test checks PortText on its own, without a ConsoleLogic.
 */
#include "ConsoleLogic.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "ConfigSheetPage.h"
#include "ConsoleLogModel.h"
#include "ConsoleView.h"
#include "OwnConfigFolder.h"
#include "PageTexts.h"
#include "PortAssignments.h"
#include "PortTexts.h"
#include "TempDir.h"

namespace telikon {
namespace {

// A window that records what the logic shows and answers its questions from the test. A job
// handed to the worker waits until the test runs it.
class FakeView final : public ConsoleView {
  public:
    // Each box text in the order shown.
    std::vector<std::string> messages;
    // What the config file dialog returns; empty stands for a cancelled dialog.
    std::optional<std::string> fileAnswer;
    // Each config file dialog kind the logic asked for, so a test can prove no dialog opened.
    std::vector<ConfigFileDialog> asked;
    // Replaced by each ShowLog, so it always holds the whole log as last shown, not an
    // accumulation.
    std::string pane;
    // Zero-based radio index: port 9 shows as radio 8.
    int checkedRadio = 0;
    // One-based port number of the checked menu item; starts at 1, the port the logic selects by
    // default.
    int checkedItem = 1;
    // Each Lock argument in order, so one operation leaves {true, false}.
    std::vector<bool> locks;
    bool closed = false;
    std::vector<PortDescription> ports;
    // The held worker job; OperationRunning reports whether it is set, so the logic sees itself
    // busy until Worker::Finish clears it.
    std::function<void(OperationEvents&)> job;
    // What the sheet dialog returns; empty stands for a cancel.
    std::optional<std::string> pageAnswer;
    std::vector<std::string> pagesSuggested;
    std::vector<std::string> opened;
    // OpenDocument's answer; false makes opening the written sheet fail.
    bool opens = true;

    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    std::optional<std::string> AskConfigFileName(ConfigFileDialog kind) override {
        asked.push_back(kind);
        return fileAnswer;
    }
    std::optional<std::string> AskPageFileName(const std::string& suggested) override {
        pagesSuggested.push_back(suggested);
        return pageAnswer;
    }
    bool OpenDocument(const std::string& path) override {
        opened.push_back(path);
        return opens;
    }
    void ShowLog(const ConsoleLogModel& log) override { pane = log.PaneText(); }
    int CapturePortRadio() override { return checkedRadio; }
    void ShowPortRadio(int index) override { checkedRadio = index; }
    void CheckPortItem(int number) override { checkedItem = number; }
    void Close() override { closed = true; }
    bool OperationRunning() const override { return static_cast<bool>(job); }
    void RunOnWorker(std::function<void(OperationEvents& events)> work) override {
        job = std::move(work);
    }
    void Lock(bool locked) override { locks.push_back(locked); }
    // Progress is not recorded; no test checks it.
    void ShowProgress(int, int) override {}
    // The port list the adapter hint is built from.
    std::vector<PortDescription> RefreshedPorts() override { return ports; }
};

// Runs the held job as the window's worker would, handing its log on to the logic, and ends it.
class Worker final : public OperationEvents {
  public:
    Worker(FakeView& view, ConsoleLogic& logic) : view_(view), logic_(logic) {}

    // Moves the job out before calling it and resets view_.job afterwards, since a moved-from
    // std::function is left valid but unspecified; clearing it before OperationEnded means
    // OperationRunning already reports false when the logic handles the end. Calling this with no
    // job held throws std::bad_function_call.
    void Finish() {
        auto job = std::move(view_.job);
        job(*this);
        view_.job = nullptr;
        logic_.OperationEnded();
    }

    void LogStarted(LogStart how) override { logic_.OperationLogStarted(how); }
    void LogText(std::string_view text) override { logic_.OperationLogText(text); }
    // Alerts skip the logic and go straight to the view's box.
    void Alert(std::string_view text) override { view_.ShowMessage(text); }

  private:
    FakeView& view_;
    ConsoleLogic& logic_;
};

// Fills the first 1000 bytes with seed, seed+1, … wrapping at 256 (seed 7 gives byte 0 = 7, byte
// 250 = 1); any bytes beyond stay zero. Different seeds give different images, so a comparison
// shows which one the logic holds.
ConfigImage PatternImage(std::uint8_t seed) {
    ConfigImage image{};
    for (std::size_t i = 0; i < 1000; ++i) {
        image[i] = static_cast<std::uint8_t>(seed + i);
    }
    return image;
}

class ConsoleLogicTest : public ::testing::Test {
  protected:
    std::filesystem::path PathOf(const std::string& name) const { return folder_.path() / name; }

    // Writes a copy, so the caller's image stays as passed whatever WriteConfigFile does with its
    // argument.
    std::string WriteGoodFile(const std::string& name, const ConfigImage& image) {
        ConfigImage stored = image;
        EXPECT_TRUE(WriteConfigFile(PathOf(name), stored).ok());
        return PathOf(name).string();
    }

    // Text that is not in the configuration format; returns the full path for a dialog answer.
    std::string WriteDamagedFile(const std::string& name) {
        std::ofstream(PathOf(name), std::ios::binary) << "not a configuration";
        return PathOf(name).string();
    }

    test::OwnConfigFolder config_;  // the port assignments the adapter hint reads
    test::TempDir folder_;
    // The shared view; tests with several cases build their own so one case's log and boxes do not
    // carry over.
    FakeView view_;
};

// A damaged file still logs the read line, but the image stays all zero; a missing file logs
// nothing; none of the three shows a box.
TEST_F(ConsoleLogicTest, StartupLoadLogsEveryFileItCouldOpenAndLoadsOnlyAGoodOne) {
    const ConfigImage good = PatternImage(7);
    struct Case {
        const char* what;
        std::string file;
        bool logged;
        bool loaded;
    } cases[] = {
        {"a good file", WriteGoodFile("good.tkn", good), true, true},
        {"a damaged file", WriteDamagedFile("damaged.tkn"), true, false},
        {"no file", PathOf("absent.tkn").string(), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeView view;
        ConsoleLogic logic(view, c.file);
        logic.StartupLoad();
        // Show puts the log into the pane, so the pane must equal the log afterwards.
        logic.Show();
        EXPECT_EQ(logic.Log().LogString(),
                  c.logged ? "Ustawienia odczytane z pliku:\r\n" + c.file + "\r\n" : "");
        EXPECT_EQ(view.pane, logic.Log().LogString());
        // Stops at the first differing byte, so a wrong image gives one failure, not up to 1000.
        for (std::size_t i = 0; i < 1000; ++i) {
            if (logic.Image()[i] != (c.loaded ? good[i] : 0)) {
                ADD_FAILURE() << "byte " << i;
                break;
            }
        }
        EXPECT_TRUE(view.messages.empty());
    }
}

TEST_F(ConsoleLogicTest, OpenReportsADamagedFileInABoxAndKeepsTheImage) {
    ConsoleLogic logic(view_, "");
    logic.Image() = PatternImage(3);
    // Gives the log a known line, so 'unchanged' is checked against a non-empty pane.
    logic.SelectPort(2);
    view_.fileAnswer = WriteDamagedFile("damaged.tkn");
    logic.OpenFile();
    EXPECT_EQ(view_.asked, std::vector{ConfigFileDialog::Open});
    EXPECT_EQ(view_.messages, std::vector<std::string>{"Niewłaściwy format pliku !"});
    EXPECT_EQ(logic.Image(), PatternImage(3));
    EXPECT_EQ(view_.pane, "Wybrano port COM2\r\n");  // the log as it was

    // A name that does not open: neither a box nor a log line, the image kept.
    view_.fileAnswer = PathOf("absent.tkn").string();
    logic.OpenFile();
    EXPECT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(logic.Image(), PatternImage(3));
    EXPECT_EQ(view_.pane, "Wybrano port COM2\r\n");
}

TEST_F(ConsoleLogicTest, OpenAndSaveLogTheFileNameWithoutItsFolder) {
    ConsoleLogic logic(view_, "");
    // A non-ASCII name checks that the logged name keeps its characters; only the part after the
    // folder is logged.
    view_.fileAnswer = WriteGoodFile("zażółć.tkn", PatternImage(9));
    logic.OpenFile();
    EXPECT_EQ(view_.pane, "Otwarto konfigurację z pliku: zażółć.tkn\r\n");
    for (std::size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(logic.Image()[i], PatternImage(9)[i]) << i;
    }

    view_.fileAnswer = PathOf("kopia.tkn").string();
    logic.SaveFile();
    EXPECT_EQ(view_.pane,
              "Otwarto konfigurację z pliku: zażółć.tkn\r\n"
              "Zapisano konfigurację do pliku: kopia.tkn\r\n");
    ConfigImage saved{};
    // Reading the saved file back proves SaveFile wrote the image in memory, not only a log line.
    EXPECT_EQ(ReadConfigFile(PathOf("kopia.tkn"), saved).code(), ReadResult::Accepted);
    EXPECT_EQ(saved, logic.Image());
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(ConsoleLogicTest, AFailedSaveShowsABoxAndLeavesTheLogAlone) {
    ConsoleLogic logic(view_, "");
    logic.SelectPort(4);
    // The folder does not exist, so writing fails.
    view_.fileAnswer = PathOf("no-such-folder/x.tkn").string();
    logic.SaveFile();
    EXPECT_EQ(view_.messages, std::vector<std::string>{"Nie można zapisać pliku !"});
    EXPECT_EQ(logic.Log().LogString(), "Wybrano port COM4\r\n");

    view_.fileAnswer.reset();  // cancelled: nothing at all
    logic.SaveFile();
    EXPECT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(logic.Log().LogString(), "Wybrano port COM4\r\n");
}

// "Drukuj arkusz…" suggests a name beside the configuration's file once there is one, writes the
// sheet of the image in memory where the user chose and opens it; a cancel does nothing.
TEST_F(ConsoleLogicTest, ThePrintedSheetGoesWhereChosenAndOpens) {
    ConsoleLogic logic(view_, "");
    // A fixed date, so the written sheet can be compared with one built here.
    logic.SetToday([] { return std::string("2026-05-04"); });
    // Builds the expected page from the image now in the logic and the given configuration file
    // name.
    const auto sheetOf = [&](const std::string& fileName) {
        return report::ConfigSheetHtml(logic.Image(), {"", fileName, "2026-05-04", false});
    };
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // Cancelled: a name was still suggested, but nothing is written or opened.
    view_.pageAnswer.reset();
    logic.PrintSheet();
    EXPECT_EQ(view_.pagesSuggested, std::vector<std::string>{"arkusz.html"});
    EXPECT_TRUE(view_.opened.empty());

    view_.pageAnswer = PathOf("nowy.html").string();
    logic.PrintSheet();
    EXPECT_EQ(read(PathOf("nowy.html")), sheetOf(""));

    view_.fileAnswer = WriteGoodFile("zażółć.tkn", PatternImage(9));
    logic.OpenFile();
    view_.pageAnswer = PathOf("zażółć.html").string();
    logic.PrintSheet();
    EXPECT_EQ(read(PathOf("zażółć.html")), sheetOf("zażółć.tkn"));

    view_.fileAnswer = PathOf("kopia.tkn").string();
    logic.SaveFile();
    view_.pageAnswer = PathOf("kopia.html").string();
    logic.PrintSheet();

    // Trace: the first two suggestions are "arkusz.html" while the logic has no configuration
    // file; after opening zażółć.tkn the suggestion is zażółć.html in the same folder, and after
    // saving as kopia.tkn it follows the saved file.
    EXPECT_EQ(view_.pagesSuggested, (std::vector<std::string>{"arkusz.html", "arkusz.html",
                                                              PathOf("zażółć.html").string(),
                                                              PathOf("kopia.html").string()}));
    EXPECT_EQ(view_.opened, (std::vector<std::string>{PathOf("nowy.html").string(),
                                                      PathOf("zażółć.html").string(),
                                                      PathOf("kopia.html").string()}));
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(ConsoleLogicTest, ASheetNotWrittenOrNotOpenedIsToldInABox) {
    ConsoleLogic logic(view_, "");
    const std::string unwritable = PathOf("no-such-folder/arkusz.html").string();
    view_.pageAnswer = unwritable;
    logic.PrintSheet();
    ASSERT_EQ(view_.messages.size(), 1u);
    // Only the prefix is fixed; the reason text after ": " comes from the failed write.
    EXPECT_TRUE(
        view_.messages[0].starts_with("Nie można zapisać arkusza w pliku " + unwritable + ": "))
        << view_.messages[0];
    EXPECT_TRUE(view_.opened.empty());

    view_.pageAnswer = PathOf("arkusz.html").string();
    view_.opens = false;
    logic.PrintSheet();
    EXPECT_EQ(view_.messages.back(), PageNotOpenedMessage(*view_.pageAnswer));
    // The sheet was written even though opening it failed.
    EXPECT_TRUE(std::filesystem::exists(PathOf("arkusz.html")));
}

TEST_F(ConsoleLogicTest, PortSelectionLogsItsLineAndChecksRadioAndMenuItem) {
    ConsoleLogic logic(view_, "");
    // Port 9 logs its line, checks radio index 8 and menu item 9.
    logic.SelectPort(9);
    EXPECT_EQ(logic.SelectedPort(), 9);
    EXPECT_EQ(view_.pane, "Wybrano port COM9\r\n");
    EXPECT_EQ(view_.checkedRadio, 8);
    EXPECT_EQ(view_.checkedItem, 9);

    // 0, 10 and -1 are all ignored without a log line, so only 1 to 9 are accepted.
    for (int outside : {0, 10, -1}) {
        logic.SelectPort(outside);
        EXPECT_EQ(logic.SelectedPort(), 9) << outside;
    }
    EXPECT_EQ(view_.pane, "Wybrano port COM9\r\n");
}

TEST_F(ConsoleLogicTest, WhileAnOperationRunsTheCommandsWait) {
    ConsoleLogic logic(view_, "");
    ModuleOperationSet operations;
    // Returns at once, but the job stays held until Finish, so the operation runs for the rest of
    // the test.
    operations.version = [](const PortName&, OperationEvents&) { return OperationResult{}; };
    logic.SetOperations(operations);
    logic.StartOperation(ModuleOperation::Version);
    ASSERT_TRUE(view_.job);
    EXPECT_EQ(view_.locks, std::vector<bool>{true});

    // Each command below must be ignored while the job is held: no port change, no dialog, no
    // second lock.
    logic.SelectPort(5);
    view_.fileAnswer = PathOf("x.tkn").string();
    logic.OpenFile();
    logic.SaveFile();
    logic.PrintSheet();
    logic.StartOperation(ModuleOperation::Read);  // not a second job
    EXPECT_FALSE(logic.CaptureUnlessBusy());
    // Still 1, the port selected at construction, since SelectPort(5) was ignored.
    EXPECT_EQ(logic.SelectedPort(), 1);
    EXPECT_TRUE(view_.asked.empty());
    EXPECT_TRUE(view_.pagesSuggested.empty());
    EXPECT_EQ(view_.locks, std::vector<bool>{true});

    // Only the end of the operation unlocks the window and lets commands through again.
    Worker(view_, logic).Finish();
    EXPECT_EQ(view_.locks, (std::vector<bool>{true, false}));
    EXPECT_TRUE(logic.CaptureUnlessBusy());
}

TEST_F(ConsoleLogicTest, AReadTakesTheImageBackOnlyWhenItSucceeded) {
    const ConfigImage before = PatternImage(1);
    const ConfigImage fromModule = PatternImage(2);
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "success" : "failure");
        FakeView view;
        ConsoleLogic logic(view, "");
        logic.Image() = before;
        ModuleOperationSet operations;
        // Returns fromModule on both paths; only the failure field differs, so the test shows the
        // logic decides by the result, not by whether an image came back.
        operations.read = [&](const ConfigImage&, const PortName&, OperationEvents& events) {
            events.LogStarted(LogStart::ReplaceOnFirstText);
            events.LogText("Odczyt\r\n");
            // A failed read that gives back what it got so far must not reach the window.
            ModuleRead read{.result = {}, .image = fromModule};
            if (!succeeds) {
                read.result.failure = OperationFailure::BlockRead;
            }
            return read;
        };
        logic.SetOperations(operations);
        logic.StartOperation(ModuleOperation::Read);
        logic.Image()[0] ^= 0xFF;  // an edit while the read runs is not what the read worked on
        Worker(view, logic).Finish();
        // On success every byte is the module's, the edited byte 0 included; on failure the image
        // is the one the read started from, so the edit made during the run is lost either way.
        EXPECT_EQ(logic.Image()[5], succeeds ? fromModule[5] : before[5]);
        EXPECT_EQ(logic.Image()[0], succeeds ? fromModule[0] : before[0]);
        // ReplaceOnFirstText leaves the pane holding only the read's own text.
        EXPECT_EQ(view.pane, "Odczyt\r\n");
    }
}

TEST_F(ConsoleLogicTest, APortThatDidNotOpenEndsTheLogWithTheAdapterHint) {
    PortDescription builtIn;
    builtIn.device = "/dev/ttyS0";
    builtIn.driver = "serial";
    PortDescription adapter;
    adapter.device = "/dev/ttyUSB0";
    adapter.driver = "ftdi_sio";
    adapter.vid = "0403";
    adapter.pid = "6001";
    adapter.manufacturer = "FTDI";
    adapter.product = "FT232R USB UART";
    adapter.serial = "A10K1234";
    // The built-in port is not named in the expected hint; only the USB adapter is, with its
    // device, manufacturer, product and serial.
    view_.ports = {builtIn, adapter};
    ConsoleLogic logic(view_, "");
    // Only a port that did not open and a missing connection get the hint; a verification failure
    // ends with the operation's own text.
    for (const OperationFailure failure :
         {OperationFailure::PortNotOpened, OperationFailure::NoConnection,
          OperationFailure::Verification}) {
        ModuleOperationSet operations;
        operations.send = [failure](ConfigImage&, const PortName&, OperationEvents& events) {
            // Cleared starts each round's log afresh, so the pane holds that round's text alone.
            events.LogStarted(LogStart::Cleared);
            events.LogText("Błąd\r\n");
            OperationResult result;
            result.failure = failure;
            return result;
        };
        logic.SetOperations(operations);
        logic.StartOperation(ModuleOperation::Send);
        Worker(view_, logic).Finish();
        EXPECT_EQ(view_.pane,
                  failure == OperationFailure::Verification
                      ? "Błąd\r\n"
                      : "Błąd\r\nWykryto adapter /dev/ttyUSB0 (FTDI FT232R USB UART, A10K1234): "
                        "przypisz go w menu Port COM.\r\n");
    }
}

TEST_F(ConsoleLogicTest, ADamagedAssignmentsFileIsToldEachTimeAnUnreadableOneOnce) {
    ConsoleLogic logic(view_, "");
    const std::filesystem::path file = PathOf("ports.json");
    const AssignmentsStatus damaged(AssignmentsError::Damaged, "bad JSON");
    const AssignmentsStatus unreadable(AssignmentsError::Unreadable, "Permission denied");
    const std::string damagedText = "Plik przypisań portów " + file.string() +
                                    " był uszkodzony i został pominięty; zachowano go jako " +
                                    file.string() + ".bad.";
    // Sequence: damaged is told, unreadable is told, the same unreadable again gives nothing,
    // damaged is told again.
    EXPECT_EQ(logic.AssignmentsProblemMessage(file, damaged), damagedText);
    EXPECT_EQ(logic.AssignmentsProblemMessage(file, unreadable),
              "Nie można odczytać pliku przypisań portów " + file.string() + ": Permission denied");
    EXPECT_EQ(logic.AssignmentsProblemMessage(file, unreadable), std::nullopt);
    EXPECT_EQ(logic.AssignmentsProblemMessage(file, damaged), damagedText);
}

TEST_F(ConsoleLogicTest, AssignmentsThatCannotBeSavedAreToldInABox) {
    ConsoleLogic logic(view_, "");
    PortAssignments chosen;
    chosen.For(3) = "/dev/ttyUSB0";
    // A file where the program's configuration folder belongs.
    std::ofstream(config_.path() / "telikon") << "";
    logic.SaveAssignments(chosen);
    ASSERT_EQ(view_.messages.size(), 1u);
    EXPECT_TRUE(view_.messages[0].starts_with("Nie można zapisać przypisań portów w pliku " +
                                              PortAssignmentsPath().string() + ": "))
        << view_.messages[0];

    std::filesystem::remove(config_.path() / "telikon");
    // With the blocking file gone the same assignments save: no new box, and they become the
    // current ones.
    logic.SaveAssignments(chosen);
    EXPECT_EQ(view_.messages.size(), 1u);
    EXPECT_EQ(CurrentPortAssignments(), chosen);
}

TEST_F(ConsoleLogicTest, EscapeNeverClosesTheWindowEnterDoesOnceNoOperationRuns) {
    ConsoleLogic logic(view_, "");
    // Escape is consumed but never closes the window.
    EXPECT_TRUE(logic.Key(WindowKey::Escape, true));
    EXPECT_FALSE(view_.closed);

    ModuleOperationSet operations;
    operations.version = [](const PortName&, OperationEvents&) { return OperationResult{}; };
    logic.SetOperations(operations);
    logic.StartOperation(ModuleOperation::Version);
    // Enter and Exit while the job is held are consumed without closing.
    EXPECT_TRUE(logic.Key(WindowKey::Enter, true));  // used up while the window is locked
    logic.Exit();
    EXPECT_FALSE(view_.closed);
    Worker(view_, logic).Finish();

    // With no operation running, Enter closes the window.
    EXPECT_TRUE(logic.Key(WindowKey::Enter, false));
    EXPECT_TRUE(view_.closed);
}

TEST_F(ConsoleLogicTest, AKeyForTheWindowItselfShowsTheLogAgain) {
    ConsoleLogic logic(view_, "");
    logic.SelectPort(2);
    view_.pane.clear();
    // The second argument false marks a key meant for a control; it is not consumed and the pane
    // is not redrawn.
    EXPECT_FALSE(logic.Key(WindowKey::Other, false));  // a control's key: the pane left alone
    EXPECT_EQ(view_.pane, "");
    EXPECT_FALSE(logic.Key(WindowKey::Other, true));
    EXPECT_EQ(view_.pane, "Wybrano port COM2\r\n");
}

// An adapter is found by its device or its by-id link, which both give the same text; any other
// device is shown as absent.
TEST(PortTextTest, SaysWhatEachPortIsNow) {
    PortDescription adapter;
    adapter.device = "/dev/ttyUSB0";
    adapter.byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
    adapter.vid = "0403";
    adapter.manufacturer = "FTDI";
    adapter.product = "FT232R USB UART";
    adapter.serial = "A10K1234";
    const std::vector<PortDescription> ports{adapter};
    struct Case {
        std::string device;
        std::string text;
    } cases[] = {
        {"/dev/ttyUSB0", "COM3: /dev/ttyUSB0 – FTDI FT232R USB UART (A10K1234)"},
        {*adapter.byId, "COM3: /dev/ttyUSB0 – FTDI FT232R USB UART (A10K1234)"},
        {"/dev/ttyUSB7", "COM3: /dev/ttyUSB7 – urządzenie nieobecne"},
        {"/dev/pts/999999", "COM3: /dev/pts/999999 – urządzenie nieobecne"},
    };
    for (const Case& c : cases) {
        PortName port;
        port.device = c.device;
        // The number passed as the port is printed as COM3 in every case.
        EXPECT_EQ(PortText(3, port, ports), c.text) << c.device;
    }
}

}  // namespace
}  // namespace telikon
