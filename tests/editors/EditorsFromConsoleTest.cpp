// The editors as the main window opens them: from its buttons and its menu, over the image the
// window owns.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "CConsoleDialog.h"
#include "ConsoleIds.h"
#include "DialogBuilder.h"
#include "EditorIds.h"
#include "ImageLayout.h"
#include "OwnConfigFolder.h"

using namespace telikon;
namespace ids = console_ids;

namespace {

// Runs `act` on the editor that `open` brings up and returns the editor's caption.
QString WithNextEditor(const std::function<void()>& open,
                       const std::function<void(QWidget*)>& act) {
    // Set inside the timer callback and returned once open() comes back. It stays empty if no
    // modal widget was active when the timer fired.
    QString caption;
    // The zero-delay timer is queued before open() runs, and it fires from the event loop the
    // modal editor runs while open() is still blocked. That is how the callback finds the editor
    // as the active modal widget. Every act here closes the editor with OK or Cancel, which lets
    // open() return.
    QTimer::singleShot(0, [&] {
        QWidget* editor = QApplication::activeModalWidget();
        if (editor == nullptr) {
            return;
        }
        caption = editor->windowTitle();
        act(editor);
    });
    open();
    return caption;
}

// Finds the editor's OK button by its dialog id and clicks it, which confirms the editor.
void PressOk(QWidget* editor) {
    QTest::mouseClick(ui::Control<QPushButton>(editor, kIdOk), Qt::LeftButton);
}

}  // namespace

class EditorsFromConsoleTest : public QObject {
    Q_OBJECT

    // The window reads the port assignments.
    const telikon::test::OwnConfigFolder config_;

  private slots:
    void buttonsAndMenuItemsOpenTheirEditors() {
        // The window is given a path in the temp folder under a name that is not expected to
        // exist.
        CConsoleDialog main(QDir::temp().filePath("telikon-no-such-file.tkn").toStdString());
        main.show();
        const struct {
            int button;
            int command;
            const char* caption;
        } editors[] = {
            {ids::kGeneralSettingsButton, ids::kGeneralSettingsCommand, "Ustawienia ogólne"},
            {ids::kInputLinesButton, ids::kInputLinesCommand, "Linie  meldunkowe"},
            {ids::kSmsTextsButton, ids::kSmsTextsCommand, "Teksty wiadomości SMS"},
            {ids::kReportsButton, ids::kReportsCommand, "Ustawienia raportów i sterowania"}};
        // Each editor is opened twice, once from its button and once from its menu command, and
        // confirmed each time. The returned caption shows which editor came up.
        for (const auto& e : editors) {
            auto* button = ui::Control<QPushButton>(&main, e.button);
            QVERIFY(button != nullptr);
            QCOMPARE(WithNextEditor([&] { QTest::mouseClick(button, Qt::LeftButton); }, PressOk),
                     QString(e.caption));
            QAction* item = ui::FindMenuAction(&main, e.command);
            QVERIFY(item != nullptr);
            QCOMPARE(WithNextEditor([&] { item->trigger(); }, PressOk), QString(e.caption));
        }
    }

    void whatAnEditorStoresIsShownAtTheNextOpening() {
        CConsoleDialog main(QDir::temp().filePath("telikon-no-such-file.tkn").toStdString());
        main.show();
        auto* button = ui::Control<QPushButton>(&main, ids::kReportsButton);
        WithNextEditor([&] { QTest::mouseClick(button, Qt::LeftButton); },
                       [](QWidget* editor) {
                           QTest::mouseClick(
                               ui::Control<QCheckBox>(editor, reports_id::kClipAnyNumber),
                               Qt::LeftButton);
                           PressOk(editor);
                       });
        // The byte must equal the mask alone, so no other bit of it is set after the first OK.
        QCOMPARE(main.Image()[field::kClipFlags], mask::kAnyNumber);

        // The second opening reads the box back and then cancels, so the tick it sees comes only
        // from the first OK.
        bool ticked = false;
        WithNextEditor(
            [&] { QTest::mouseClick(button, Qt::LeftButton); },
            [&](QWidget* editor) {
                ticked = ui::Control<QCheckBox>(editor, reports_id::kClipAnyNumber)->isChecked();
                QTest::mouseClick(ui::Control<QPushButton>(editor, kIdCancel), Qt::LeftButton);
            });
        QVERIFY(ticked);

        auto* general = ui::Control<QPushButton>(&main, ids::kGeneralSettingsButton);
        WithNextEditor([&] { QTest::mouseClick(general, Qt::LeftButton); },
                       [](QWidget* editor) {
                           auto* period = ui::Control<QLineEdit>(editor, general_id::kReportPeriod);
                           period->selectAll();
                           period->insert("300");
                           PressOk(editor);
                       });
        // 300 is 0x012C and is stored low byte first: 0x2C, then 0x01.
        QCOMPARE(main.Image()[field::kReportPeriod.offset], std::uint8_t(0x2C));
        QCOMPARE(main.Image()[field::kReportPeriod.offset + 1], std::uint8_t(0x01));
        // OK in the general settings editor leaves the byte written by the reports editor
        // unchanged.
        QCOMPARE(main.Image()[field::kClipFlags], mask::kAnyNumber);
    }
};

QTEST_MAIN(EditorsFromConsoleTest)
#include "EditorsFromConsoleTest.moc"
