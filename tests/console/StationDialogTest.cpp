// The Qt station window without a run: how it shows the setup, the tiles and the tallies, that
// Tab reaches every control by a name, and how the console and the command line open it.

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "CConsoleApp.h"
#include "CStationDialog.h"
#include "ConsoleTestSupport.h"
#include "JournalLocation.h"
#include "OpenedUrls.h"
#include "PaneText.h"
#include "StationDialogs.h"
#include "StationIds.h"
#include "TestRegistry.h"
#include "Texts.h"

using namespace telikon;
namespace ids = station_ids;

namespace {

// A window over no ports of the machine's: what it lists is the test's.
CStationDialog::Options NoPorts() {
    CStationDialog::Options options;
    options.listPorts = [] { return std::vector<PortDescription>{}; };
    return options;
}

// Builds one port row for ShowSetup from its five parts. The strings are moved in, so each call's
// arguments become the row's own.
StationPortRow Row(std::string port, std::string description, bool present, bool chosen,
                   std::string slot) {
    StationPortRow row;
    row.port = std::move(port);
    row.description = std::move(description);
    row.present = present;
    row.chosen = chosen;
    row.slotLabel = std::move(slot);
    return row;
}

// Gets the name a screen reader would say through Qt's accessibility interface. It returns an
// empty string when Qt has no interface for the widget, so a check that the name is not empty
// fails for such a widget instead of crashing.
QString AccessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

}  // namespace

// QTest runs these private slots in the order they are declared. The text language is global state
// set by SetTextLanguage, so each slot that changes it sets Polish again before it returns.
class StationDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // The window speaks Polish to its operator in these cases, as it does on a Polish system;
    // speaksTheOperatorsLanguage shows English.
    void initTestCase() { SetTextLanguage("pl"); }
    // Resets to the "" language so that anything run later in the process starts from the default
    // texts, which are English, as the first case of speaksTheOperatorsLanguage shows.
    void cleanupTestCase() { SetTextLanguage(""); }

    // The template's texts, its numbered ones and the logic's in the operator's language.
    void speaksTheOperatorsLanguage() {
        // Each case pairs a language with the texts it should produce. Indexes count from zero
        // while the shown texts count from one: kSlotEdits[2] is named "Slot label 3" and
        // kTileFrames[3] is titled "Slot 4".
        const struct {
            const char* language;
            QString title;
            QString finish;
            QString slotLabel;
            QString tile;
            QStringList problems;
        } kCases[] = {
            {"",
             "TELIKON programming station",
             "Finish the current ones",
             "Slot label 3",
             "Slot 4",
             {"No template chosen", "No units table chosen", "No port chosen", "No journal given"}},
            {"pl",
             "Stanowisko programowania TELIKON",
             "Zakończ po bieżących",
             "Etykieta gniazda 3",
             "Gniazdo 4",
             {"Nie wybrano szablonu", "Nie wybrano tabeli jednostek", "Nie wybrano żadnego portu",
              "Nie podano dziennika"}},
        };
        // A new window is built after each switch of language, so each case checks a window made
        // while that language was in force.
        for (const auto& c : kCases) {
            SetTextLanguage(c.language);
            CStationDialog window("", nullptr, NoPorts());
            QCOMPARE(window.windowTitle(), c.title);
            QCOMPARE(ui::Control<QPushButton>(&window, ids::kFinishCurrentButton)->text(),
                     c.finish);
            QCOMPARE(AccessibleName(ui::FindControl(&window, ids::kSlotEdits[2])), c.slotLabel);
            QCOMPARE(ui::Control<QGroupBox>(&window, ids::kTileFrames[3])->title(), c.tile);
            // With no template, no table, no port and no journal, the pane lists four problems,
            // one per line, in that order.
            QCOMPARE(ui::Control<QPlainTextEdit>(&window, ids::kProblemsPane)->toPlainText(),
                     c.problems.join(QLatin1Char('\n')));
            // An empty text stays empty: the catalogue's empty entry is its header.
            QCOMPARE(ui::Control<QLineEdit>(&window, ids::kJournalEdit)->text(), QString());
        }
        // Restores Polish, which the later slots expect after initTestCase.
        SetTextLanguage("pl");
    }

    // The station's question carries its own words on its buttons in either language, whatever
    // catalogue Qt's own buttons come from.
    void theQuestionsButtonsAreTheStationsOwn() {
        // Each case gives the Yes and No button texts, with their mnemonic ampersands, expected in
        // one language.
        const struct {
            const char* language;
            const char* yes;
            const char* no;
        } kCases[] = {{"", "&Yes", "&No"}, {"pl", "&Tak", "&Nie"}};
        for (const auto& c : kCases) {
            SetTextLanguage(c.language);
            QStringList shown;
            // AskYesNo blocks in the modal box's own event loop. The zero-delay timer queues this
            // lambda to run inside that loop, where it reads both button texts and then clicks No
            // so that the call returns. A QVERIFY failure here only leaves the lambda.
            QTimer::singleShot(0, [&shown] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box != nullptr);
                shown << box->button(QMessageBox::Yes)->text()
                      << box->button(QMessageBox::No)->text();
                box->button(QMessageBox::No)->click();
            });
            // The lambda clicked No, so the answer must be false.
            QVERIFY(!ui::AskYesNo(nullptr, QStringLiteral("?")));
            QCOMPARE(shown, QStringList({c.yes, c.no}));
        }
        SetTextLanguage("pl");
    }

    // Qt's own texts: Polish for the console always, for the station window when its operator
    // reads Polish.
    void qtsOwnTextsFollowTheWindow() {
        // The argument tells the station window (true) from the console (false). Under Polish both
        // get Polish Qt texts; under "" only the console does.
        QVERIFY(QtTextsInPolish(false));
        QVERIFY(QtTextsInPolish(true));
        SetTextLanguage("");
        QVERIFY(QtTextsInPolish(false));
        QVERIFY(!QtTextsInPolish(true));
        SetTextLanguage("pl");
        QTranslator translator;
        // After InstallQtPolish, Qt's own "Cancel" from the QPlatformTheme context reads "Anuluj".
        // The translator is then removed so that the Polish Qt catalogue does not carry into the
        // following slots.
        QVERIFY(InstallQtPolish(translator));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("Anuluj"));
        QCoreApplication::removeTranslator(&translator);
    }

    // The window is shown first because isVisible is only true for widgets whose window is shown.
    void tilesTellTheirVerdictInWordsMarkAndColour() {
        CStationDialog window("", nullptr, NoPorts());
        window.show();
        // Four tiles are asked for. Frames and verdict labels 0 to 3 must show, and every later
        // one up to kMaxPorts must be hidden.
        window.View().ShowTileCount(4);
        for (std::size_t n = 0; n < ids::kMaxPorts; ++n) {
            QCOMPARE(ui::Control<QGroupBox>(&window, ids::kTileFrames[n])->isVisible(), n < 4);
            QCOMPARE(ui::Control<QLabel>(&window, ids::kTileVerdicts[n])->isVisible(), n < 4);
        }
        // Each verdict kind has its own words and its own border colour. The colour is checked
        // only as a substring of the frame's style sheet.
        const struct {
            TileVerdict verdict;
            const char* text;
            const char* border;
        } kCases[] = {
            {TileVerdict::Waiting, "Oczekiwanie", "#9e9e9e"},
            {TileVerdict::Working, "Blok 2 z 3", "#1565c0"},
            {TileVerdict::Programmed, "✓ A-07", "#2e7d32"},
            {TileVerdict::Failed, "✗ A-07: Błąd weryfikacji 2", "#c62828"},
        };
        for (std::size_t n = 0; n < std::size(kCases); ++n) {
            const auto& c = kCases[n];
            // The slot and device differ for each n, so a ShowTile that wrote into the wrong tile
            // would show the wrong texts.
            const StationTile tile{.slot = "Lewy " + std::to_string(n),
                                   .device = "/dev/ttyUSB" + std::to_string(n),
                                   .unit = "A-07",
                                   .phase = "Weryfikacja",
                                   .progress = 40,
                                   .verdict = c.verdict,
                                   .verdictText = c.text,
                                   .description = std::string("stan: ") + c.text};
            window.View().ShowTile(n, tile);
            auto* frame = ui::Control<QGroupBox>(&window, ids::kTileFrames[n]);
            QCOMPARE(frame->title(), QString::fromStdString(tile.slot));
            QCOMPARE(AccessibleName(frame), QString::fromStdString(tile.slot));
            // The frame's accessible description carries tile.description, for example "stan:
            // Oczekiwanie" for the first case.
            QCOMPARE(frame->accessibleDescription(), QString::fromStdString(tile.description));
            QVERIFY2(frame->styleSheet().contains(QLatin1String(c.border)),
                     qPrintable(frame->styleSheet()));
            QCOMPARE(ui::Control<QLabel>(&window, ids::kTileVerdicts[n])->text(),
                     QString::fromUtf8(c.text));
            QCOMPARE(ui::Control<QLabel>(&window, ids::kTileDevices[n])->text(),
                     QString::fromStdString(tile.device));
            QCOMPARE(ui::Control<QLabel>(&window, ids::kTileUnits[n])->text(), QString("A-07"));
            QCOMPARE(ui::Control<QProgressBar>(&window, ids::kTileProgress[n])->value(), 40);
        }
        // The verdict and the counts stand out in bold type larger than the window's.
        const QFont verdict = ui::Control<QLabel>(&window, ids::kTileVerdicts[0])->font();
        const QFont tally = ui::Control<QLabel>(&window, ids::kProgrammedTally)->font();
        QVERIFY(verdict.bold() && tally.bold());
        QVERIFY(verdict.pointSizeF() > window.font().pointSizeF());
        // The tally must be at least twice the window's point size; with a 9-point window font it
        // must be 18 points or more.
        QVERIFY(tally.pointSizeF() >= 2 * window.font().pointSizeF());

        // Only the first, third and last values are checked here: 12 shows as programmed, 87 as
        // left and "14:35" as the expected end.
        window.View().ShowTallies({12, 1, 87, 4, "124 szt./h", "0:05:48", "14:35"});
        auto* programmed = ui::Control<QLabel>(&window, ids::kProgrammedTally);
        QCOMPARE(programmed->text(), QString("12"));
        // The accessible name holds both the tally's word and its number, so a screen reader says
        // what is counted and not the bare 12.
        QVERIFY2(AccessibleName(programmed).contains("Zaprogramowane") &&
                     AccessibleName(programmed).contains("12"),
                 qPrintable(AccessibleName(programmed)));
        QCOMPARE(ui::Control<QLabel>(&window, ids::kLeftTally)->text(), QString("87"));
        QCOMPARE(ui::Control<QLabel>(&window, ids::kExpectedEndLabel)->text(), QString("14:35"));
    }

    // Fewer ports, larger tiles; sixteen fit a 1366×768 screen, a failure's reason in full.
    void tilesFillTheirAreaForAnyCount() {
        CStationDialog window("", nullptr, NoPorts());
        window.show();
        // The window must fit 1366 pixels wide and stay at least 40 pixels short of 768 in height.
        QVERIFY(window.width() <= 1366 && window.height() <= 768 - 40);
        int widthOfSixteen = 0;
        // Sixteen comes first so that widthOfSixteen is set before counts 1, 3 and 5 are compared
        // with it.
        for (const std::size_t count : {16, 1, 3, 5}) {
            window.View().ShowTileCount(count);
            // Every tile gets the long failure text, the hardest case for the fit checks below.
            for (std::size_t n = 0; n < count; ++n) {
                StationTile tile;
                tile.slot = "Gniazdo " + std::to_string(n + 1);
                tile.verdict = TileVerdict::Failed;
                tile.verdictText = "✗ A-107: Błąd weryfikacji 2";
                window.View().ShowTile(n, tile);
            }
            // Holds the geometry of each visible tile for this count. Each new tile is checked to
            // lie inside its parent and to overlap none of those already seen.
            QList<QRect> frames;
            for (std::size_t n = 0; n < ids::kMaxPorts; ++n) {
                auto* frame = ui::Control<QGroupBox>(&window, ids::kTileFrames[n]);
                QCOMPARE(frame->isVisible(), n < count);
                if (n >= count) {
                    continue;
                }
                const QRect rect = frame->geometry();
                QVERIFY(frame->parentWidget()->rect().contains(rect));
                for (const QRect& other : frames) {
                    QVERIFY(!other.intersects(rect));
                }
                frames << rect;
                auto* verdict = ui::Control<QLabel>(&window, ids::kTileVerdicts[n]);
                QVERIFY(rect.contains(verdict->geometry()));
                // Word-wrapping the text at the label's width inside a 1000-pixel-tall box gives
                // the height the wrapped text needs. That height must not exceed the label's, so a
                // failure's reason is never cut off.
                const QRect needed = QFontMetrics(verdict->font())
                                         .boundingRect(QRect(0, 0, verdict->width(), 1000),
                                                       Qt::TextWordWrap, verdict->text());
                QVERIFY2(needed.height() <= verdict->height(), qPrintable(verdict->text()));
            }
            if (count == 16) {
                widthOfSixteen = frames[0].width();
            } else {
                // For fewer than sixteen tiles, the first must be taller than 69/8 text lines, in
                // integer arithmetic. With a 16-pixel line that is 69 × 16 / 8 = 138 pixels.
                QVERIFY(frames[0].height() > 69 * window.fontMetrics().height() / 8);
            }
            // Tiles must be wider than at sixteen exactly when there are four or fewer. So counts
            // 1 and 3 must widen them and 5 must not.
            QCOMPARE(frames[0].width() > widthOfSixteen, count <= 4);
        }
    }

    void setupShowsOneRowPerPortAndItsProblems() {
        CStationDialog window("", nullptr, NoPorts());
        window.show();
        StationSetupView setup;
        setup.templateFile = "/praca/site.tkn";
        setup.encoding = "Windows-1250";
        setup.unitCount = "3 moduły";
        setup.journal = "postgresql://hala/telikon";
        // Three rows: present and chosen, absent but chosen, and present but unchosen with an
        // empty slot label.
        setup.ports = {Row("/dev/ttyUSB0", "FTDI", true, true, "A1"),
                       Row("COM7", "COM7 – urządzenie nieobecne", false, true, "Gniazdo 2"),
                       Row("/dev/ttyUSB1", "CH340", true, false, "")};
        setup.problems = {"COM7: nie ma takiego portu w systemie", "units.csv:4: bad pin"};
        window.View().ShowSetup(setup);

        // Only the three given rows may show a check box and slot field; every other row up to
        // kMaxPorts stays hidden.
        for (std::size_t row = 0; row < ids::kMaxPorts; ++row) {
            auto* check = ui::Control<QCheckBox>(&window, ids::kPortChecks[row]);
            QCOMPARE(check->isVisible(), row < 3);
            QCOMPARE(ui::Control<QLineEdit>(&window, ids::kSlotEdits[row])->isVisible(), row < 3);
            if (row < 3) {
                const StationPortRow& port = setup.ports[row];
                QCOMPARE(check->text(), QString::fromStdString(port.port));
                QCOMPARE(check->isChecked(), port.chosen);
                QCOMPARE(check->accessibleDescription(), QString::fromStdString(port.description));
                // A port the system no longer lists (present false) is drawn struck out.
                QCOMPARE(check->font().strikeOut(), !port.present);
                QCOMPARE(ui::Control<QLineEdit>(&window, ids::kSlotEdits[row])->text(),
                         QString::fromStdString(port.slotLabel));
            }
        }
        QCOMPARE(ui::Control<QLineEdit>(&window, ids::kTemplateEdit)->text(),
                 QString("/praca/site.tkn"));
        QCOMPARE(ui::Control<QLabel>(&window, ids::kUnitCountLabel)->text(), QString("3 moduły"));
        QCOMPARE(ui::Control<QLineEdit>(&window, ids::kJournalEdit)->text(),
                 QString("postgresql://hala/telikon"));
        QCOMPARE(ui::Control<QPlainTextEdit>(&window, ids::kProblemsPane)->toPlainText(),
                 QString("COM7: nie ma takiego portu w systemie\nunits.csv:4: bad pin"));
        // The logic finds the problems too: nothing may start.
        QVERIFY(!ui::Control<QPushButton>(&window, ids::kStartButton)->isEnabled());
    }

    // Tab goes through every control that takes input and every tile, and each has a name a
    // screen reader says.
    void tabReachesEveryControlByName() {
        CStationDialog window("", nullptr, NoPorts());
        window.show();
        StationSetupView setup;
        // Two present ports, neither chosen; only rows 0 and 1 exist.
        setup.ports = {Row("/dev/ttyUSB0", "", true, false, "A1"),
                       Row("/dev/ttyUSB1", "", true, false, "A2")};
        window.View().ShowSetup(setup);
        window.View().ShowTileCount(2);
        StationTile tile;
        tile.slot = "A2";
        tile.description = "A2: oczekiwanie na moduł";
        // Only tile 1 gets a slot and a description; tile 0 keeps what ShowTileCount gave it.
        window.View().ShowTile(1, tile);

        QList<QWidget*> reached;
        // The focus chain is circular. The walk starts after the focused widget and stops on
        // coming back to it. It keeps only visible, enabled widgets that take Tab focus, and each
        // must have an accessible name. The start widget is appended afterwards, without the name
        // check.
        QWidget* start = window.focusWidget();
        QVERIFY(start != nullptr);
        for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain()) {
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0) {
                reached << w;
                QVERIFY2(!AccessibleName(w).isEmpty(), qPrintable(w->objectName()));
            }
        }
        reached << start;
        // Every id here must be among the widgets reached. kIdCancel is not from station_ids.
        std::vector<int> expected = {ids::kTemplateEdit,
                                     ids::kTemplateButton,
                                     ids::kTableEdit,
                                     ids::kTableButton,
                                     ids::kJournalEdit,
                                     ids::kJournalButton,
                                     ids::kStationNameEdit,
                                     ids::kRefreshPortsButton,
                                     ids::kProblemsPane,
                                     ids::kOpenJobButton,
                                     ids::kSaveJobButton,
                                     ids::kSoundCheck,
                                     kIdCancel,
                                     ids::kOtherStationsPane,
                                     ids::kPortChecks[1],
                                     ids::kSlotEdits[1],
                                     ids::kTileFrames[0],
                                     ids::kTileFrames[1]};
        for (const int id : expected) {
            QVERIFY2(reached.contains(ui::FindControl(&window, id)),
                     qPrintable(QString::number(id)));
        }
        QCOMPARE(AccessibleName(ui::FindControl(&window, ids::kTileFrames[1])), QString("A2"));
        // With only two rows set up, the third row's check box must not be in the Tab order.
        QVERIFY(!reached.contains(ui::FindControl(&window, ids::kPortChecks[2])));
    }

    // "Raport" waits for a journal; then Tab reaches it, and it writes the batch's page beside
    // the journal, says so on the window's foot and asks the desktop to open it.
    void theReportButtonWritesThePageAndOpensIt() {
        // The recorder collects the texts of message boxes, so the end of the slot can check that
        // none was shown.
        console_test::MessageBoxRecorder boxes;
        QTemporaryDir folder;
        const QString journalPath = folder.filePath("dziennik zolty.sqlite");
        std::unique_ptr<station::Journal> journal;
        // Opens a journal at the path for station "A"; reset releases it before the window is
        // built and uses the same file. The file name holds a space.
        QVERIFY(station::OpenJournalForStation(ToUtf8(journalPath), "A", journal).ok());
        journal.reset();
        CStationDialog window("", nullptr, NoPorts());
        window.show();
        auto* report = ui::Control<QPushButton>(&window, ids::kReportButton);
        // The button stays disabled while the journal field is empty.
        QVERIFY(!report->isEnabled());
        // Typing the path key by key, as an operator would, must enable the button.
        QTest::keyClicks(ui::Control<QLineEdit>(&window, ids::kJournalEdit), journalPath);
        QVERIFY(report->isEnabled());
        QVERIFY((report->focusPolicy() & Qt::TabFocus) != 0);
        QCOMPARE(AccessibleName(report), QString("Raport"));

        // Cleared so that the later comparison sees only the URL opened by this click.
        console_test::OpenedUrls::Instance().urls.clear();
        report->click();
        // The page goes beside the journal and takes its base name plus "-raport.html": "dziennik
        // zolty.sqlite" gives "dziennik zolty-raport.html".
        const QString page = folder.filePath("dziennik zolty-raport.html");
        // The check polls until the URL shows up, since the open may be recorded after click()
        // returns.
        QTRY_COMPARE(console_test::OpenedUrls::Instance().urls,
                     QList<QUrl>{QUrl::fromLocalFile(page)});
        QVERIFY(QFile::exists(page));
        QCOMPARE(ui::Control<QLabel>(&window, ids::kReportStatusLabel)->text(),
                 "Raport zapisany w pliku " + page);
        QVERIFY(report->isEnabled());
        QVERIFY(boxes.texts.isEmpty());
    }

    // The recorder is in scope so that message boxes shown by the console or the station window
    // are collected.
    void theConsoleMenuOpensOneStationWindow() {
        console_test::MessageBoxRecorder boxes;
        CConsoleDialog console("");
        console.show();
        QAction* item = ui::FindMenuAction(&console, console_ids::kStationCommand);
        QVERIFY(item != nullptr);
        item->trigger();
        // QPointer turns null when the dialog it tracks is deleted, which lets the test watch the
        // window go away.
        QPointer<QDialog> station = console.Station();
        QVERIFY(station != nullptr && station->isVisible());
        QCOMPARE(station->windowTitle(), QString("Stanowisko programowania TELIKON"));
        // A second trigger while the window is open must return the same window, not a second one.
        item->trigger();
        QCOMPARE(console.Station(), station.data());
        // Closed while setting up, it goes at once and a new one comes next time.
        QVERIFY(station->close());
        // The check polls, so the window may be deleted some time after close(); the QPointer
        // clears once it is.
        QTRY_VERIFY(station == nullptr);
        item->trigger();
        QVERIFY(console.Station() != nullptr);
    }

    // In these cases --station only counts as the first argument after the program name. Alone it
    // gives an empty job; followed by a path it gives that path, space included; after another
    // argument it gives no job at all.
    void stationArgumentOpensTheStationWindow() {
        const struct {
            std::vector<const char*> args;
            std::optional<std::string> job;
        } kCases[] = {
            {{"telikon-console"}, std::nullopt},
            {{"telikon-console", "site.tkn"}, std::nullopt},
            {{"telikon-console", "site.tkn", "--station"}, std::nullopt},
            {{"telikon-console", "--station"}, std::string()},
            {{"telikon-console", "--station", "hala 2/job.tkj"}, std::string("hala 2/job.tkj")},
        };
        for (const auto& c : kCases) {
            // The argument list is rebuilt as char* to match main's argc/argv form; the const_cast
            // exists only for that signature.
            std::vector<char*> argv;
            for (const char* arg : c.args) {
                argv.push_back(const_cast<char*>(arg));
            }
            QCOMPARE(StationJobArgument(static_cast<int>(argv.size()), argv.data()), c.job);
        }
    }
};

TELIKON_REGISTER_TEST(StationDialogTest)
#include "StationDialogTest.moc"
