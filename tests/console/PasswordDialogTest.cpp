// The station window's password box on the offscreen platform: what it asks, that it shows no
// character typed and is reached by keyboard and screen reader, and what OK and Anuluj give.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>

#include "CPasswordDialog.h"
#include "DialogBuilder.h"
#include "StationIds.h"
#include "TestRegistry.h"
#include "Texts.h"

using namespace telikon;

namespace {

const QString kPrompt = QStringLiteral("Hasło roli station na serwerze db.example.com:");

QLineEdit* EditOf(const CPasswordDialog& dialog) {
    return ui::RequireControl<QLineEdit>(&dialog, station_ids::kPasswordEdit);
}

// Runs `answer` on the box once ui::AskPassword shows it, and returns what that gave.
std::optional<QString> Ask(const std::function<void(CPasswordDialog&)>& answer) {
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<CPasswordDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        answer(*dialog);
    });
    return ui::AskPassword(nullptr, kPrompt);
}

class PasswordDialogTest : public QObject {
    Q_OBJECT

  private slots:
    // The box speaks Polish here, as on a Polish system; inEnglish shows the other language.
    void initTestCase() { SetTextLanguage("pl"); }
    void cleanupTestCase() { SetTextLanguage(""); }

    void inEnglish() {
        SetTextLanguage("");
        CPasswordDialog dialog(nullptr, kPrompt);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Journal password"));
        QCOMPARE(EditOf(dialog)->accessibleName(), QStringLiteral("Password"));
        QCOMPARE(ui::RequireControl<QPushButton>(&dialog, kIdCancel)->text(),
                 QStringLiteral("Cancel"));
        SetTextLanguage("pl");
        CPasswordDialog polish(nullptr, kPrompt);
        QCOMPARE(ui::RequireControl<QPushButton>(&polish, kIdCancel)->text(),
                 QStringLiteral("Anuluj"));
    }

    void asksUnderItsPromptWithTheEditReadyAndHidden() {
        CPasswordDialog dialog(nullptr, kPrompt);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Hasło do dziennika"));
        QCOMPARE(ui::RequireControl<QLabel>(&dialog, station_ids::kPasswordPrompt)->text(),
                 kPrompt);
        QLineEdit* edit = EditOf(dialog);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->accessibleName(), QStringLiteral("Hasło"));
        QCOMPARE(QApplication::focusWidget(), edit);
        // Alt+H from anywhere in the box comes back to the edit.
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [edit](const QLabel* label) { return label->buddy() == edit; }));
        QVERIFY(ui::RequireControl<QPushButton>(&dialog, kIdOk)->isDefault());
    }

    void okGivesWhatWasTypedAndAnulujNothing() {
        QCOMPARE(Ask([](CPasswordDialog& dialog) {
                     QTest::keyClicks(EditOf(dialog), QStringLiteral("tajne-1"));
                     QTest::keyClick(EditOf(dialog), Qt::Key_Return);
                 }),
                 std::optional<QString>(QStringLiteral("tajne-1")));
        QCOMPARE(Ask([](CPasswordDialog& dialog) {
                     QTest::keyClicks(EditOf(dialog), QStringLiteral("x"));
                     QTest::keyClick(EditOf(dialog), Qt::Key_Escape);
                 }),
                 std::nullopt);
        QCOMPARE(Ask([](CPasswordDialog& dialog) {
                     QTest::mouseClick(ui::RequireControl<QPushButton>(&dialog, kIdCancel),
                                       Qt::LeftButton);
                 }),
                 std::nullopt);
    }
};

}  // namespace

TELIKON_REGISTER_TEST(PasswordDialogTest)
#include "PasswordDialogTest.moc"
