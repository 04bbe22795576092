/*
 * Drives the console window CConsoleDialog through Qt Test with scripted module operations, so a
 * read, send or version query ends at once with known log lines and image changes. Each test
 * builds a window with MakeDialog and acts on it through menu actions, buttons, keys or
 * accessibility actions. It then checks the log string, the pane text, the selected port and the
 * configuration image. The case runs in a temporary folder made current in initTestCase, so
 * default.tkn, eeprom.bin and saved files are looked for and written there. FileDialogAnswerer,
 * MessageBoxRecorder and CloseNextModal are used to answer file dialogs, record message boxes and
 * close the next modal window.
 */
#include <QAccessible>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <future>

#include "CConsoleApp.h"
#include "Checksum.h"
#include "ConfigFile.h"
#include "ConsoleTestSupport.h"
#include "OpenedUrls.h"
#include "StationDialogs.h"
#include "TestRegistry.h"

using namespace telikon;
using namespace console_test;
namespace ids = console_ids;

namespace {

// The exact text a scripted read logs, with CR LF line ends. Several tests expect the pane to hold
// precisely this after a read.
const std::string kReadLines =
    "Otwarcie portu COM1\r\nNawiązywanie połączenia...\r\nOdczyt bloku 1...\r\nOdczyt bloku "
    "2...\r\n"
    "Odczyt bloku 3...\r\nOdczyt konfiguracji zakończony.\r\n";
const std::string kSendLines =
    "Otwarcie portu COM1\r\nNawiązywanie połączenia...\r\nZapis bloku 1...\r\n";
const std::string kVersionLines =
    "Otwarcie portu COM1\r\nNawiązywanie połączenia...\r\nWersja modułu : TELIKv1.00\r\n";

// Module operations that report what the real ones report on success, without a module.
ModuleOperationSet ScriptedOperations() {
    // The read and version queries start their log with ReplaceOnFirstText, while the send starts
    // with Cleared. saveAppendsToTheLogString shows the difference in the log string each leaves
    // behind.
    return {
        .read =
            [](const ConfigImage& base, const PortName&, OperationEvents& events) {
                events.LogStarted(LogStart::ReplaceOnFirstText);
                events.LogText(kReadLines);
                // The read starts from the image it was given and changes only byte 0 to 0xA5, so
                // a test can tell a read's image from the one it started with.
                ModuleRead read{{}, base};
                read.image[0] = 0xA5;
                return read;
            },
        .send =
            [](ConfigImage& image, const PortName&, OperationEvents& events) {
                events.LogStarted(LogStart::Cleared);
                events.LogText(kSendLines);
                // The send gets the image by reference and zeroes bytes 4 and 5.
                // operationsTakeOverTheImageCopy checks that this change reaches the window's
                // image.
                image[4] = image[5] = 0;
                return OperationResult{};
            },
        .version =
            [](const PortName&, OperationEvents& events) {
                events.LogStarted(LogStart::ReplaceOnFirstText);
                events.LogText(kVersionLines);
                return OperationResult{};
            },
    };
}

// Byte i holds i * 7 + 1 cut to eight bits: byte 2 is 15 and byte 40 is 281 - 256 = 25, so
// neighbouring bytes always differ.
ConfigImage SampleImage() {
    ConfigImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    StoreImageChecksum(image);  // as a saved image holds it
    return image;
}

// QVERIFY returns only from this helper, so on failure the calling test goes on with whatever file
// exists.
void WriteValidFile(const QString& path, ConfigImage image = SampleImage()) {
    QVERIFY(WriteConfigFile(QFile::encodeName(path).toStdString(), image).ok());
}

// Writes a valid file, then flips the lowest bit of the byte at offset 100 in place. The tests
// expect such a file to be rejected as the wrong format.
void WriteDamagedFile(const QString& path) {
    WriteValidFile(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(100);
    char byte = 0;
    file.getChar(&byte);
    file.seek(100);
    file.putChar(static_cast<char>(byte ^ 0x01));
}

// Runs one module operation of the window to its end.
void RunOperation(CConsoleDialog& dialog, void (CConsoleDialog::*command)()) {
    // The spy is attached before the command starts, so a finished signal sent during the call
    // itself is still counted. The wait fails after five seconds.
    QSignalSpy finished(&dialog, &CConsoleDialog::operationFinished);
    (dialog.*command)();
    QVERIFY(finished.wait(5000));
}

// Returns the texts of the checked port menu items. Ports 7 to 9 have radio buttons but no menu
// item, so for them the list is empty.
QStringList CheckedPortItems(const CConsoleDialog& dialog) {
    QStringList checked;
    for (int command : ids::kPortCommands) {
        QAction* action = ui::FindMenuAction(&dialog, command);
        if (action->isChecked()) {
            checked << action->text();
        }
    }
    return checked;
}

// Returns the 1-based number of the one checked port radio, 0 when none is checked and -1 when two
// are.
int CheckedRadio(const CConsoleDialog& dialog) {
    int found = 0;
    for (std::size_t i = 0; i < ids::kPortRadios.size(); ++i) {
        if (ui::Control<QRadioButton>(&dialog, ids::kPortRadios[i])->isChecked()) {
            if (found != 0) {
                return -1;  // two checked
            }
            found = static_cast<int>(i) + 1;
        }
    }
    return found;
}

}  // namespace

class ConsoleDialogTest : public QObject {
    Q_OBJECT

    QTemporaryDir folder_;
    // The working directory before the test case, restored in cleanupTestCase.
    QString previousFolder_;

    QString PathOf(const QString& name) const { return folder_.filePath(name); }

    // argumentText is the program's arguments joined with blanks, as ArgumentText makes them.
    // Every window gets the scripted operations before any test acts on it.
    std::unique_ptr<CConsoleDialog> MakeDialog(std::string argumentText = {}) {
        auto dialog = std::make_unique<CConsoleDialog>(std::move(argumentText));
        dialog->SetModuleOperations(ScriptedOperations());
        return dialog;
    }

  private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        previousFolder_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder_.path()));
    }
    void cleanupTestCase() { QDir::setCurrent(previousFolder_); }
    // A default.tkn left behind would be loaded by the next window at startup and change what its
    // log holds.
    void cleanup() { QFile::remove(PathOf("default.tkn")); }

    void argumentTextJoinsTheArgumentsWithBlanks() {
        char program[] = "telikon-console", first[] = "my", second[] = "file.tkn";
        char* argv[] = {program, first, second};
        // ArgumentText skips the program name; with only the program name it returns an empty
        // string.
        QCOMPARE(ArgumentText(3, argv), std::string("my file.tkn"));
        QCOMPARE(ArgumentText(1, argv), std::string());
    }

    void startupLoad_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("argumentText");
        QTest::addColumn<QString>("logString");
        QTest::addColumn<bool>("loaded");
        // With no file and no argument, nothing is loaded and nothing is logged.
        QTest::newRow("no file") << "" << false << ""
                                 << "" << false;
        QTest::newRow("default.tkn") << "default.tkn" << false << ""
                                     << "Ustawienia odczytane z pliku:\r\ndefault.tkn\r\n"
                                     << true;
        // A damaged file is logged as looked at, leaves the configuration empty, and shows no box.
        QTest::newRow("damaged") << "bad.tkn" << true << "bad.tkn"
                                 << "Ustawienia odczytane z pliku:\r\nbad.tkn\r\n"
                                 << false;
        QTest::newRow("quoted name with blanks")
            << "my file.tkn" << false << "\"my file.tkn\""
            << "Ustawienia odczytane z pliku:\r\nmy file.tkn\r\n"
            << true;
        QTest::newRow("quotes only") << "" << false << "\"\""
                                     << "" << false;
    }
    void startupLoad() {
        QFETCH(QString, fileName);
        QFETCH(bool, damaged);
        QFETCH(QString, argumentText);
        QFETCH(QString, logString);
        QFETCH(bool, loaded);
        if (!fileName.isEmpty()) {
            // The file must exist before the window is built, because loading happens in the
            // constructor: the log is checked before the window is ever shown.
            damaged ? WriteDamagedFile(PathOf(fileName)) : WriteValidFile(PathOf(fileName));
        }
        MessageBoxRecorder boxes;
        auto dialog = MakeDialog(argumentText.toStdString());
        QCOMPARE(QString::fromStdString(dialog->Log().LogString()), logString);
        QCOMPARE(PaneWidgetText(*dialog), logString.toStdString());
        QCOMPARE(dialog->Image(), loaded ? SampleImage() : ConfigImage{});
        dialog->show();
        // A short wait after showing gives a box queued at startup the chance to appear, so the
        // empty record means none came.
        QTest::qWait(20);
        QVERIFY(boxes.texts.isEmpty());
        if (!fileName.isEmpty()) {
            QFile::remove(PathOf(fileName));
        }
    }

    void portSelectionMovesRadioAndMenuChecks() {
        auto dialog = MakeDialog();
        // A new window starts on COM1, with its radio and its menu item checked.
        QCOMPARE(dialog->SelectedPort(), 1);
        QCOMPARE(CheckedRadio(*dialog), 1);
        QCOMPARE(CheckedPortItems(*dialog), QStringList{"COM &1"});

        ui::FindMenuAction(dialog.get(), ids::kPortCommands[2])->trigger();
        QCOMPARE(dialog->SelectedPort(), 3);
        QCOMPARE(CheckedRadio(*dialog), 3);
        QCOMPARE(CheckedPortItems(*dialog), QStringList{"COM &3"});

        ui::Control<QRadioButton>(dialog.get(), ids::kPortRadios[1])->click();
        QCOMPARE(dialog->SelectedPort(), 2);
        QCOMPARE(CheckedRadio(*dialog), 2);
        QCOMPARE(CheckedPortItems(*dialog), QStringList{"COM &2"});

        for (int port : {7, 8, 9}) {
            ui::Control<QRadioButton>(dialog.get(),
                                      ids::kPortRadios[static_cast<std::size_t>(port - 1)])
                ->click();
            QCOMPARE(dialog->SelectedPort(), port);
            QCOMPARE(CheckedRadio(*dialog), port);
            QVERIFY(CheckedPortItems(*dialog).isEmpty());
            // Choosing a port replaces the whole log with one line naming it.
            const std::string line = "Wybrano port COM" + std::to_string(port) + "\r\n";
            QCOMPARE(dialog->Log().LogString(), line);
            QCOMPARE(PaneWidgetText(*dialog), line);
        }
    }

    // "/eeprom" anywhere among the arguments, exactly so, makes a complete read dump the image.
    void aReadDumpsTheImageOnlyWithTheEepromOption() {
        // The option is matched case-sensitively and as a whole argument, so "/EEPROM" and
        // "/eepro" produce no dump. It may also follow a file name.
        const std::vector<std::pair<std::string, bool>> cases{
            {"", false},       {"site.tkn", false}, {"/EEPROM", false},
            {"/eepro", false}, {"/eeprom", true},   {"site.tkn /eeprom", true}};
        for (const auto& [arguments, dumped] : cases) {
            QFile::remove(PathOf("eeprom.bin"));
            auto dialog = MakeDialog(arguments);
            RunOperation(*dialog, &CConsoleDialog::ReadFromModule);
            QVERIFY2(QFile::exists(PathOf("eeprom.bin")) == dumped, arguments.c_str());
            if (dumped) {
                QFile dump(PathOf("eeprom.bin"));
                QVERIFY(dump.open(QIODevice::ReadOnly));
                const QByteArray bytes = dump.readAll();
                // The dump holds 512 bytes, and its first byte is the 0xA5 the scripted read put
                // into the image.
                QCOMPARE(bytes.size(), 512);
                QCOMPARE(static_cast<std::uint8_t>(bytes[0]), dialog->Image()[0]);
            }
        }
        QFile::remove(PathOf("eeprom.bin"));
    }

    // A screen reader meets the port buttons as one group of radio buttons, and its action on
    // one chooses that port exactly as a click does: the log line, the menu check and the port
    // the next operation opens.
    void portButtonsAreRadioButtonsWhoseActionSelectsThePort() {
        auto dialog = MakeDialog();
        std::vector<std::string> openedPorts;
        ModuleOperationSet operations = ScriptedOperations();
        // This version operation logs nothing and only records the label of the port it was given.
        operations.version = [&openedPorts](const PortName& port, OperationEvents&) {
            openedPorts.push_back(port.label);
            return OperationResult{};
        };
        dialog->SetModuleOperations(operations);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        const auto radio = [&](int port) {
            return ui::Control<QRadioButton>(dialog.get(),
                                             ids::kPortRadios[static_cast<std::size_t>(port - 1)]);
        };
        const auto accessible = [&](int port) {
            return QAccessible::queryAccessibleInterface(radio(port));
        };
        QButtonGroup* group = radio(1)->group();
        QVERIFY(group != nullptr);
        QVERIFY(group->exclusive());
        // All nine radios share one exclusive group and are announced as checkable radio buttons
        // named COM1 to COM9, with only COM1 checked at the start.
        for (int port = 1; port <= 9; ++port) {
            QCOMPARE(radio(port)->group(), group);
            QAccessibleInterface* button = accessible(port);
            QCOMPARE(button->role(), QAccessible::RadioButton);
            QCOMPARE(button->text(QAccessible::Name), QStringLiteral("COM%1").arg(port));
            QVERIFY(button->state().checkable);
            QCOMPARE(bool(button->state().checked), port == 1);
        }

        const struct {
            int port;
            QString action;
        } choices[] = {
            {5, QAccessibleActionInterface::toggleAction()},
            {2, QAccessibleActionInterface::pressAction()},
            {2, QAccessibleActionInterface::toggleAction()},  // the chosen one, as a click on it
        };
        for (const auto& choice : choices) {
            // Each choice follows a finished operation, and afterwards the log holds nothing but
            // the choice's own line.
            RunOperation(*dialog, &CConsoleDialog::QueryVersion);
            QAccessibleActionInterface* actions = accessible(choice.port)->actionInterface();
            QVERIFY(actions != nullptr);
            QVERIFY(actions->actionNames().contains(choice.action));
            actions->doAction(choice.action);

            const std::string line = "Wybrano port COM" + std::to_string(choice.port) + "\r\n";
            QCOMPARE(dialog->Log().LogString(), line);
            QCOMPARE(PaneWidgetText(*dialog), line);
            QCOMPARE(dialog->SelectedPort(), choice.port);
            QCOMPARE(CheckedRadio(*dialog), choice.port);
            QVERIFY(accessible(choice.port)->state().checked);
            QCOMPARE(CheckedPortItems(*dialog),
                     QStringList{QStringLiteral("COM &%1").arg(choice.port)});
            // The next operation is opened on the port the accessible action chose.
            RunOperation(*dialog, &CConsoleDialog::QueryVersion);
            QCOMPARE(openedPorts.back(), "COM" + std::to_string(choice.port));
        }
    }

    // The arrow keys move the choice through the group as in any radio group, and choose as a
    // click does.
    void arrowKeysMoveThePortChoiceThroughTheGroup() {
        auto dialog = MakeDialog();
        dialog->show();
        // The window must be active for key clicks sent to the focus widget to reach it.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QWidget* first = ui::FindControl(dialog.get(), ids::kPortRadios[0]);
        first->setFocus();
        const struct {
            Qt::Key key;
            int port;
        } steps[] = {{Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2}, {Qt::Key_Up, 1}};
        for (const auto& step : steps) {
            QTest::keyClick(QApplication::focusWidget(), step.key);
            QCOMPARE(QApplication::focusWidget(),
                     ui::FindControl(dialog.get(),
                                     ids::kPortRadios[static_cast<std::size_t>(step.port - 1)]));
            QCOMPARE(dialog->SelectedPort(), step.port);
            QCOMPARE(CheckedRadio(*dialog), step.port);
            QCOMPARE(CheckedPortItems(*dialog),
                     QStringList{QStringLiteral("COM &%1").arg(step.port)});
            QCOMPARE(dialog->Log().LogString(),
                     "Wybrano port COM" + std::to_string(step.port) + "\r\n");
        }
    }

    void portSelectionLeavesOnlyItsLineAfterAModuleOperation() {
        auto dialog = MakeDialog();
        RunOperation(*dialog, &CConsoleDialog::ReadFromModule);
        QCOMPARE(PaneWidgetText(*dialog), kReadLines);
        ui::FindMenuAction(dialog.get(), ids::kPortCommands[3])->trigger();
        // After a read the pane shows the read's lines, and choosing a port replaces both pane and
        // log string with the selection line alone.
        QCOMPARE(PaneWidgetText(*dialog), std::string("Wybrano port COM4\r\n"));
        QCOMPARE(dialog->Log().LogString(), std::string("Wybrano port COM4\r\n"));
    }

    void openReplacesTheLogAndCancelKeepsThePane() {
        WriteValidFile(PathOf("open.tkn"));
        FileDialogAnswerer files;
        auto dialog = MakeDialog();
        // COM2 is chosen first so the log holds a selection line for the open to replace.
        ui::FindMenuAction(dialog.get(), ids::kPortCommands[1])->trigger();

        files.answer = PathOf("open.tkn");
        ui::Control<QPushButton>(dialog.get(), ids::kOpenButton)->click();
        // The file dialog was asked once, as an open dialog.
        QCOMPARE(files.asked, QList{ui::FileDialogKind::Open});
        QCOMPARE(dialog->Image(), SampleImage());
        const std::string openLine = "Otwarto konfigurację z pliku: open.tkn\r\n";
        QCOMPARE(dialog->Log().LogString(), openLine);
        QCOMPARE(PaneWidgetText(*dialog), openLine);

        // Cancel after a read: the capture keeps the read's lines, the image is unchanged.
        RunOperation(*dialog, &CConsoleDialog::ReadFromModule);
        const ConfigImage afterRead = dialog->Image();
        // An empty answer makes the file dialog count as cancelled.
        files.answer.reset();
        ui::FindMenuAction(dialog.get(), ids::kOpenCommand)->trigger();
        QCOMPARE(PaneWidgetText(*dialog), kReadLines);
        QCOMPARE(dialog->Log().LogString(), kReadLines);
        QCOMPARE(dialog->Image(), afterRead);

        // A file that cannot be opened changes nothing and shows nothing.
        MessageBoxRecorder boxes;
        // A missing file, unlike a damaged one, gives no box and leaves the log as it was.
        files.answer = PathOf("missing.tkn");
        dialog->OpenFile();
        QCOMPARE(dialog->Log().LogString(), kReadLines);
        QVERIFY(boxes.texts.isEmpty());
    }

    // Save appends to the log string without capturing it first.
    void saveAppendsToTheLogString_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expected");
        // After a read the log string still holds the selection line from SelectPort(1), and after
        // a send it holds nothing before the save line. After a read and an editor it holds the
        // read's lines, which the editor took in without changing the pane.
        const QString saveLine = "Zapisano konfigurację do pliku: save.tkn\r\n";
        QTest::newRow("after a read") << "read"
                                      << "Wybrano port COM1\r\n" + saveLine;
        QTest::newRow("after a read and an editor")
            << "read+editor" << QString::fromStdString(kReadLines) + saveLine;
        QTest::newRow("after a send") << "send" << saveLine;
        QTest::newRow("after a version") << "version"
                                         << "Wybrano port COM1\r\n" + saveLine;
    }
    void saveAppendsToTheLogString() {
        QFETCH(QString, before);
        QFETCH(QString, expected);
        FileDialogAnswerer files;
        files.answer = PathOf("save.tkn");
        auto dialog = MakeDialog();
        // Port 1 is already chosen, but choosing it again still writes its selection line, which
        // the expected rows rely on.
        dialog->SelectPort(1);
        if (before.startsWith("read")) {
            RunOperation(*dialog, &CConsoleDialog::ReadFromModule);
        }
        if (before == "send") {
            RunOperation(*dialog, &CConsoleDialog::SendToModule);
        }
        if (before == "version") {
            RunOperation(*dialog, &CConsoleDialog::QueryVersion);
        }
        if (before.endsWith("editor")) {
            // The editor opened by the next click is closed as soon as it appears.
            CloseNextModal();
            ui::Control<QPushButton>(dialog.get(), ids::kGeneralSettingsButton)->click();
            QCOMPARE(PaneWidgetText(*dialog), kReadLines);  // an editor leaves the pane as it is
        }
        ui::FindMenuAction(dialog.get(), ids::kSaveCommand)->trigger();
        QCOMPARE(QString::fromStdString(dialog->Log().LogString()), expected);
        QCOMPARE(QString::fromStdString(PaneWidgetText(*dialog)), expected);
        ConfigImage saved{};
        // The saved file must read back as accepted and equal the window's image.
        QCOMPARE(ReadConfigFile(QFile::encodeName(PathOf("save.tkn")).toStdString(), saved).code(),
                 ReadResult::Accepted);
        QCOMPARE(saved, dialog->Image());
        QFile::remove(PathOf("save.tkn"));
    }

    void saveCancelledDoesNothing() {
        FileDialogAnswerer files;
        auto dialog = MakeDialog();
        RunOperation(*dialog, &CConsoleDialog::QueryVersion);
        // No answer is set, so the save dialog is cancelled.
        dialog->SaveFile();
        QCOMPARE(files.asked, QList{ui::FileDialogKind::Save});
        QCOMPARE(PaneWidgetText(*dialog), kVersionLines);
        // The pane keeps the version's lines, and the log string, which no port choice filled,
        // stays empty.
        QCOMPARE(dialog->Log().LogString(), std::string());
    }

    // Lower-case names are opened and created as they are, not in capitals.
    void pathsKeepTheirLetterCase() {
        FileDialogAnswerer files;
        auto dialog = MakeDialog();
        dialog->Image() = SampleImage();
        files.answer = PathOf("lower case.tkn");
        dialog->SaveFile();
        QVERIFY(QFile::exists(PathOf("lower case.tkn")));
        QVERIFY(!QFile::exists(PathOf("LOWER CASE.TKN")));
        dialog->Image() = {};
        // The open dialog's answer is still the lower-case path, so this reads back the file just
        // saved under that name.
        dialog->OpenFile();
        QCOMPARE(dialog->Image(), SampleImage());
        QCOMPARE(dialog->Log().LogString(),
                 std::string("Otwarto konfigurację z pliku: lower case.tkn\r\n"));
    }

    void failedSaveSaysSoAndLogsNothing() {
        FileDialogAnswerer files;
        MessageBoxRecorder boxes;
        auto dialog = MakeDialog();
        dialog->SelectPort(5);
        // The folder does not exist, so the save fails with one box, and the log and pane keep
        // only the earlier port line.
        files.answer = PathOf("no such folder/save.tkn");
        dialog->SaveFile();
        QCOMPARE(boxes.texts, QStringList{"Nie można zapisać pliku !"});
        QCOMPARE(dialog->Log().LogString(), std::string("Wybrano port COM5\r\n"));
        QCOMPARE(PaneWidgetText(*dialog), std::string("Wybrano port COM5\r\n"));

        // A folder in the way of the file: the save fails and the folder is left as it was.
        QVERIFY(QDir(folder_.path()).mkpath("taken.tkn/inside"));
        files.answer = PathOf("taken.tkn");
        dialog->SaveFile();
        QCOMPARE(boxes.texts.size(), 2);
        // A second box comes, and the folder in the way and what it holds are left in place.
        QVERIFY(QFileInfo(PathOf("taken.tkn/inside")).isDir());
    }

    // "Drukuj arkusz…" in the file menu: the save dialog starts beside the saved .tkn, the page is
    // written there and the desktop is asked to open it.
    void printSheetWritesThePageAndOpensIt() {
        FileDialogAnswerer files;
        MessageBoxRecorder boxes;
        auto dialog = MakeDialog();
        // The .tkn is saved first so the page dialog can start beside it, with the same name and
        // ".html".
        files.answer = PathOf("arkusz próba.tkn");
        dialog->SaveFile();
        QStringList suggested;
        const ui::ScopedPageFileDialogHandler pages([&](QWidget*, const QString& start) {
            suggested << start;
            return std::optional(PathOf("arkusz próba.html"));
        });
        // The recorder is cleared so only the page this test opens is counted.
        OpenedUrls::Instance().urls.clear();
        QAction* item = ui::FindMenuAction(dialog.get(), ids::kPrintSheetCommand);
        QVERIFY(item != nullptr && item->isEnabled());
        QCOMPARE(item->text(), QString("Drukuj arkusz…"));
        item->trigger();
        QCOMPARE(suggested, QStringList{PathOf("arkusz próba.html")});
        QVERIFY(QFile::exists(PathOf("arkusz próba.html")));
        QCOMPARE(OpenedUrls::Instance().urls,
                 QList<QUrl>{QUrl::fromLocalFile(PathOf("arkusz próba.html"))});
        QVERIFY(boxes.texts.isEmpty());
    }

    void openOfADamagedFileKeepsTheConfiguration() {
        // The image and the version's log are set up first so the test can show that the failed
        // open keeps both.
        WriteDamagedFile(PathOf("damaged.tkn"));
        FileDialogAnswerer files;
        MessageBoxRecorder boxes;
        auto dialog = MakeDialog();
        dialog->Image() = SampleImage();
        RunOperation(*dialog, &CConsoleDialog::QueryVersion);
        files.answer = PathOf("damaged.tkn");
        dialog->OpenFile();
        QCOMPARE(boxes.texts, QStringList{"Niewłaściwy format pliku !"});
        QCOMPARE(dialog->Image(), SampleImage());
        // Opening takes the pane's version lines into the log string before the file is rejected,
        // and the rejection leaves them there.
        QCOMPARE(dialog->Log().LogString(), kVersionLines);  // as captured
        QCOMPARE(PaneWidgetText(*dialog), kVersionLines);
    }

    // A real box: OK only, the exclamation icon, titled with the program file's name and owned
    // by the window.
    void messageBoxesAreOkBoxesOwnedByTheWindow() {
        WriteDamagedFile(PathOf("damaged.tkn"));
        FileDialogAnswerer files;
        files.answer = PathOf("damaged.tkn");
        auto dialog = MakeDialog();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString title, text;
        QWidget* owner = nullptr;
        // The callback reads the box's properties while it is open, and CloseNextModal then closes
        // it so OpenFile returns.
        CloseNextModal([&](QDialog* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            icon = box->icon();
            buttons = box->standardButtons();
            title = box->windowTitle();
            text = box->text();
            owner = box->parentWidget();
        });
        dialog->OpenFile();
        QCOMPARE(text, QStringLiteral("Niewłaściwy format pliku !"));
        QCOMPARE(icon, QMessageBox::Warning);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(title, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
        QCOMPARE(owner, dialog.get());
    }

    // The real open dialog lists configuration files whatever the letter case of ".tkn".
    void fileDialogListsBothLetterCases() {
        QDir folder(PathOf("listing"));
        QVERIFY(folder.mkpath("."));
        for (const char* name : {"lower.tkn", "UPPER.TKN", "other.txt"}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // The working directory is moved into the listing folder, where the open dialog starts,
        // and put back after the dialog closes.
        QVERIFY(QDir::setCurrent(folder.path()));
        QStringList listed;
        QString filter;
        CloseNextModal([&](QDialog* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            filter = dialog->selectedNameFilter();
            dialog->setDirectory(folder.path());
            auto* model = dialog->findChild<QFileSystemModel*>();
            QVERIFY(model);
            // QTRY_COMPARE polls, because the file system model fills its rows after the dialog is
            // shown. The two rows are the .tkn files; other.txt is left out.
            QTRY_COMPARE(model->rowCount(model->index(folder.path())), 2);
            const QModelIndex parent = model->index(folder.path());
            for (int row = 0; row < model->rowCount(parent); ++row) {
                listed << model->index(row, 0, parent).data().toString();
            }
        });
        // Closing the dialog counts as a cancel, so no name comes back.
        QCOMPARE(ui::AskConfigFileName(nullptr, ui::FileDialogKind::Open), std::nullopt);
        QVERIFY(QDir::setCurrent(folder_.path()));
        listed.sort();
        QCOMPARE(listed, QStringList({"UPPER.TKN", "lower.tkn"}));
        // The filter reads *.TKN, yet the lower-case file was listed as well.
        QCOMPARE(filter, QStringLiteral("Pliki konfiguracji (*.TKN)"));

        // The save dialog adds "tkn" to a bare name and asks before replacing a file.
        bool confirms = false;
        QString suffix;
        CloseNextModal([&](QDialog* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
            // Overwrite confirmation is on unless DontConfirmOverwrite is set, so this flag says
            // whether a replace is asked about.
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            suffix = dialog->defaultSuffix();
        });
        QCOMPARE(ui::AskConfigFileName(nullptr, ui::FileDialogKind::Save), std::nullopt);
        QVERIFY(confirms);
        QCOMPARE(suffix, QStringLiteral("tkn"));
    }

    // Tab walks the push buttons in template order, then the port radio group; the log pane and
    // the hidden controls are never reached.
    void tabWalksTheControlsInTemplateOrder() {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        QStringList order;
        // Twelve presses cover ten push buttons, then one stop for the whole radio group, then the
        // wrap back to the first button.
        for (int i = 0; i < 12; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QStringList expected;
        for (int id : {ids::kGeneralSettingsButton, ids::kInputLinesButton, ids::kSmsTextsButton,
                       ids::kReportsButton, ids::kOpenButton, ids::kSaveButton, ids::kVersionButton,
                       ids::kReadButton, ids::kSendButton, ids::kExitButton, ids::kPortRadios[0],
                       ids::kGeneralSettingsButton}) {
            expected << ui::ControlObjectName(id);
        }
        QCOMPARE(order, expected);
    }

    void escapeNeverClosesAndEnterOnARadioButtonEnds() {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // Escape, whether sent to the window or to the log pane, leaves the window open.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QTest::keyClick(ui::FindControl(dialog.get(), ids::kLogPane), Qt::Key_Escape);
        QVERIFY(dialog->isVisible());

        // Enter on a push button presses that button.
        FileDialogAnswerer files;
        auto* openButton = ui::FindControl(dialog.get(), ids::kOpenButton);
        openButton->setFocus();
        QTest::keyClick(openButton, Qt::Key_Return);
        QCOMPARE(files.asked.size(), 1);
        QVERIFY(dialog->isVisible());

        auto* radio = ui::FindControl(dialog.get(), ids::kPortRadios[3]);
        radio->setFocus();
        // Return on a port radio accepts and closes the window.
        QTest::keyClick(radio, Qt::Key_Return);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    }

    void aKeyForTheWindowItselfShowsTheLogString() {
        auto dialog = MakeDialog();
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        // COM2 is chosen before the read, so the log string holds its line while the pane shows
        // the read's lines.
        dialog->SelectPort(2);
        RunOperation(*dialog, &CConsoleDialog::ReadFromModule);

        QWidget* button = ui::FindControl(dialog.get(), ids::kSaveButton);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_A);  // a key for a control leaves the pane alone
        QCOMPARE(PaneWidgetText(*dialog), kReadLines);

        QApplication::focusWidget()->clearFocus();
        // With no control focused the key goes to the window, which puts the log string on the
        // pane.
        QTest::keyClick(dialog.get(), Qt::Key_A);
        QCOMPARE(PaneWidgetText(*dialog), std::string("Wybrano port COM2\r\n"));
    }

    void aboutBoxShowsVersionEveryTime() {
        auto dialog = MakeDialog();
        // Two rounds show that the version is filled in each time the box opens, not only on the
        // first.
        for (int round = 0; round < 2; ++round) {
            QString title, version, spoken;
            CloseNextModal([&](QDialog* about) {
                title = about->windowTitle();
                auto* label = ui::Control<QLabel>(about, ids::kVersionLabel);
                version = label->text();
                // A screen reader hears what the label is and the version it shows.
                spoken = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
            });
            ui::FindMenuAction(dialog.get(), ids::kAboutCommand)->trigger();
            QCOMPARE(title, QStringLiteral("O programie"));
            QCOMPARE(version, QStringLiteral("2.0"));
            QCOMPARE(spoken, QStringLiteral("Numer wersji: 2.0"));
        }
    }

    void operationsTakeOverTheImageCopy() {
        auto dialog = MakeDialog();
        dialog->Image() = SampleImage();
        RunOperation(*dialog, &CConsoleDialog::QueryVersion);
        // The version query hands back the image unchanged.
        QCOMPARE(dialog->Image(), SampleImage());
        RunOperation(*dialog, &CConsoleDialog::SendToModule);
        QCOMPARE(dialog->Image()[4], 0);
        QCOMPARE(dialog->Image()[5], 0);
        // Only the bytes the send touched differ from the sample.
        QCOMPARE(dialog->Image()[6], SampleImage()[6]);
        RunOperation(*dialog, &CConsoleDialog::ReadFromModule);
        QCOMPARE(dialog->Image()[0], 0xA5);

        // A send that fails after it has cleared bytes 4 and 5 leaves them cleared.
        ModuleOperationSet failing = ScriptedOperations();
        failing.send = [](ConfigImage& image, const PortName&, OperationEvents&) {
            image[4] = image[5] = 0;
            // The failed result still brings back the image the operation changed.
            return OperationResult::Failed(OperationFailure::Verification, "Błąd weryfikacji 1", 1);
        };
        dialog->SetModuleOperations(failing);
        dialog->Image() = SampleImage();
        RunOperation(*dialog, &CConsoleDialog::SendToModule);
        QCOMPARE(dialog->Image()[4], 0);
        QCOMPARE(dialog->Image()[5], 0);
    }

    // While an operation runs the window takes no input; its texts and boxes come in order.
    void aRunningOperationLocksTheWindowAndReportsInOrder() {
        auto dialog = MakeDialog();
        // Declared after the window: a failing check that returns early breaks the promise,
        // which lets the worker end instead of the window waiting on it for ever.
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        ModuleOperationSet operations = ScriptedOperations();
        operations.version = [released](const PortName& port, OperationEvents& events) {
            events.LogStarted(LogStart::ReplaceOnFirstText);
            events.LogText("Otwarcie portu " + port.label + "\r\n");
            events.Progress(3, 10);
            // The box is asked for between two texts, so the pane must show the first but not yet
            // the second while the box is up.
            events.Alert("Brak połączenia.");
            events.LogText("Brak połączenia z modułem.\r\n");
            released.wait();
            return OperationResult::Failed(OperationFailure::NoConnection, "Brak połączenia.");
        };
        dialog->SetModuleOperations(operations);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

        MessageBoxRecorder boxes;
        std::string paneAtBox;
        int progressAtBox = -1;
        auto* progress = dialog->findChild<QProgressBar*>("progress");
        // Runs while the box is open, capturing the pane and the progress bar as they were then.
        boxes.onShow = [&](const QString&) {
            QTest::qWait(50);  // the worker waits while the box is up: nothing more comes in
            paneAtBox = PaneWidgetText(*dialog);
            progressAtBox = progress->isVisible() ? progress->value() : -1;
        };
        QSignalSpy finished(dialog.get(), &CConsoleDialog::operationFinished);
        ui::Control<QPushButton>(dialog.get(), ids::kVersionButton)->click();
        // The texts come from the worker through the event loop, so the check is polled until they
        // arrive.
        QTRY_COMPARE(PaneWidgetText(*dialog),
                     std::string("Otwarcie portu COM1\r\nBrak połączenia z modułem.\r\n"));
        QCOMPARE(boxes.texts, QStringList{"Brak połączenia."});
        QCOMPARE(paneAtBox, std::string("Otwarcie portu COM1\r\n"));
        // The progress of 3 out of 10 was shown before the box appeared.
        QCOMPARE(progressAtBox, 3);
        QCOMPARE(progress->maximum(), 10);

        // While the worker is blocked, the exit button, the port radios and the menu bar are
        // disabled.
        QVERIFY(dialog->IsBusy());
        QVERIFY(!ui::FindControl(dialog.get(), ids::kExitButton)->isEnabled());
        QVERIFY(!ui::FindControl(dialog.get(), ids::kPortRadios[1])->isEnabled());
        QVERIFY(!dialog->findChild<QMenuBar*>()->isEnabled());
        // Closing, Return on the pane and a port choice are all ignored while busy: the window
        // stays visible on COM1.
        dialog->close();
        QTest::keyClick(ui::FindControl(dialog.get(), ids::kLogPane), Qt::Key_Return);
        dialog->SelectPort(3);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->SelectedPort(), 1);

        // Releasing the worker lets its operation finish, and the window unlocks and hides its
        // progress bar.
        release.set_value();
        QVERIFY(finished.wait(5000));
        QVERIFY(!dialog->IsBusy());
        QVERIFY(ui::FindControl(dialog.get(), ids::kExitButton)->isEnabled());
        QVERIFY(!progress->isVisible());
        dialog->close();
        QVERIFY(!dialog->isVisible());
    }

    // A window that goes away while the worker waits on a box it asked for drops the box and
    // lets the worker run to its end.
    void destroyingTheWindowReleasesAWorkerWaitingOnABox() {
        MessageBoxRecorder boxes;
        std::promise<void> asking;
        std::future<void> asked = asking.get_future();
        // Atomic because the worker thread sets it while the test thread reads it.
        std::atomic<bool> ended = false;
        auto dialog = MakeDialog();
        ModuleOperationSet operations = ScriptedOperations();
        operations.version = [&](const PortName&, OperationEvents& events) {
            asking.set_value();
            events.Alert("Brak połączenia.");
            events.LogText("Brak połączenia z modułem.\r\n");
            events.Alert("Brak połączenia.");
            ended = true;
            return OperationResult::Failed(OperationFailure::NoConnection, "Brak połączenia.");
        };
        dialog->SetModuleOperations(operations);
        dialog->QueryVersion();
        // Waits until the worker is inside the operation before the first box is asked for.
        asked.wait();
        QThread::msleep(50);  // the first box request is now waiting in the GUI thread's queue
        // The window is destroyed with a box request still pending. The worker must already have
        // ended when reset returns, after both of its alerts went unanswered.
        dialog.reset();
        QVERIFY(ended);
        // Processing events afterwards shows that no box from the destroyed window is shown late.
        QCoreApplication::processEvents();
        QVERIFY(boxes.texts.isEmpty());
    }
};

TELIKON_REGISTER_TEST(ConsoleDialogTest)
#include "ConsoleDialogTest.moc"
