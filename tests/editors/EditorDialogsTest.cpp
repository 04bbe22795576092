// The editor windows over a real image: loading on show, OK, "Anuluj", failed checks with their
// message, focus and selection, and the keyboard.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include <QAccessible>

#include "CEditorDialog.h"
#include "CSmsCodesDialog.h"
#include "EditorAdditions.h"
#include "Editors.h"
#include "GeneralSettingsForm.h"
#include "ImageLayout.h"
#include "ImageTestUtil.h"
#include "InputLinesForm.h"
#include "MessageBox.h"
#include "PhoneNumber.h"
#include "ReportsForm.h"
#include "SmsTextsForm.h"
#include "Templates.h"

using namespace telikon;

namespace {

QLineEdit* EditOf(QWidget* dialog, int id) {
    return ui::Control<QLineEdit>(dialog, id);
}
QCheckBox* BoxOf(QWidget* dialog, int id) {
    return ui::Control<QCheckBox>(dialog, id);
}

// Clicks with the mouse, so the button's own click handling runs as it would for a user.
void Click(QWidget* dialog, int id) {
    QPushButton* button = ui::Control<QPushButton>(dialog, id);
    QVERIFY(button != nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Selecting everything first makes the insert replace the whole text, not add to it.
void Retype(QWidget* dialog, int id, const QString& text) {
    QLineEdit* edit = EditOf(dialog, id);
    QVERIFY(edit != nullptr);
    edit->selectAll();
    edit->insert(text);  // as typed, including letters a key click cannot carry
}

// The focus and selection checks later on need an active window. A timeout only warns, so a window
// that never activates shows up as failed focus comparisons.
void ShowActive(QWidget* dialog) {
    dialog->show();
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog)) {
        qWarning("dialog did not become active");
    }
}

// Opens an editor the way the console does, as a shown window, and waits until it has focus.
std::unique_ptr<CEditorDialog> Open(EditorKind kind, ConfigImage& image) {
    // With no parent the editor is a top-level window. The returned pointer owns it, so each
    // test's windows go away when the test ends.
    auto dialog = MakeEditor(kind, image, nullptr);
    ShowActive(dialog.get());
    return dialog;
}

// The message of the exception `make` throws, or nothing.
std::optional<QString> ThrownMessage(const std::function<void()>& make) {
    // Only std::logic_error is caught. Any other exception leaves the test.
    try {
        make();
    } catch (const std::logic_error& error) {
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

// The reference path without a dialog: load, show, take, and store only when the take yields
// false. runEditorOpensEachEditorModally compares the dialog's OK against the image this produces.
template <typename Form>
void LoadAndStore(ConfigImage& image) {
    Form form;
    form.Load(image);
    if (!form.Take(form.Show())) {
        form.Store(image);
    }
}

}  // namespace

class EditorDialogsTest : public QObject {
    Q_OBJECT

  private:
    // Every message box text goes here instead of being shown, so tests can compare them and no
    // modal box stops the test.
    QStringList messages_;
    // The redirect lasts while this handler exists. cleanup resets it, and init makes a fresh one
    // before each test.
    std::unique_ptr<ui::ScopedMessageBoxHandler> boxes_;

  private slots:
    void init() {
        messages_.clear();
        boxes_ = std::make_unique<ui::ScopedMessageBoxHandler>(
            [this](QWidget*, const QString& text) { messages_ << text; });
    }
    void cleanup() { boxes_.reset(); }

    // The carried-through bit is set while its box is hidden. The test shows that OK keeps that
    // bit and changes only the visible output-retention bit.
    void generalSettingsShowsTheImageAndStoresOnOk() {
        ConfigImage image{};
        EncodePhoneNumber("+48601234567", image.data() + field::kPhone1);
        image[field::kT1Low] = 0xF6;  // -10
        image[field::kFunctionsB] = mask::kCarriedThrough | mask::kOutputRetention;
        auto dialog = Open(EditorKind::GeneralSettings, image);
        QCOMPARE(EditOf(dialog.get(), general_id::kPhone1)->text(), QString("+48601234567"));
        QCOMPARE(EditOf(dialog.get(), general_id::kT1Low)->text(), QString("-10"));
        QVERIFY(BoxOf(dialog.get(), general_id::kOutputRetention)->isChecked());
        QVERIFY(!BoxOf(dialog.get(), general_id::kCarriedThrough)->isVisible());

        Retype(dialog.get(), general_id::kPin, "1234");
        Retype(dialog.get(), general_id::kGsmNetwork, "26");
        QTest::mouseClick(BoxOf(dialog.get(), general_id::kOutputRetention), Qt::LeftButton);
        Click(dialog.get(), kIdOk);

        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(messages_.isEmpty());
        // The PIN's first character, '1', is expected at byte 6 of the image.
        QCOMPARE(image[6], std::uint8_t('1'));
        QCOMPARE(image[field::kGsmNetwork], std::uint8_t(26));
        // The bits started as carried-through plus output-retention. Unticking retention leaves
        // only the hidden bit.
        QCOMPARE(image[field::kFunctionsB], mask::kCarriedThrough);

        // Reopening reads back what OK stored, so the stored values make a round trip through the
        // image.
        auto reopened = Open(EditorKind::GeneralSettings, image);
        QCOMPARE(EditOf(reopened.get(), general_id::kPin)->text(), QString("1234"));
        QCOMPARE(EditOf(reopened.get(), general_id::kGsmNetwork)->text(), QString("26"));
        QVERIFY(!BoxOf(reopened.get(), general_id::kOutputRetention)->isChecked());
    }

    void failedCheckKeepsTheDialogOpenWithTheFieldSelected() {
        ConfigImage image = test::NoisyImage();
        const ConfigImage before = image;
        auto dialog = Open(EditorKind::GeneralSettings, image);
        Retype(dialog.get(), general_id::kPhone1, "601234567");
        Retype(dialog.get(), general_id::kSmsLimit, "dużo");
        Click(dialog.get(), kIdOk);

        // Only one message appears: the check stops at the first failure. The image matches
        // `before` even though the phone field passed, so nothing is stored until every check
        // passes.
        QCOMPARE(messages_, QStringList{"Wprowadź liczbę całkowitą."});
        QVERIFY(dialog->isVisible());
        QCOMPARE(image, before);
        QLineEdit* limit = EditOf(dialog.get(), general_id::kSmsLimit);
        QCOMPARE(QApplication::focusWidget(), limit);
        // The failing field gets focus with its whole text selected, so typing replaces the bad
        // value at once.
        QCOMPARE(limit->selectedText(), QString("dużo"));

        // Once the limit is valid, a phone number with spaces is the next failure. It gets the
        // same treatment: its message, focus, and the text selected.
        Retype(dialog.get(), general_id::kSmsLimit, "5");
        Retype(dialog.get(), general_id::kPhone2, "601 234 567");
        Click(dialog.get(), kIdOk);
        QCOMPARE(messages_.last(), QString("Niewłaściwy numer telefonu !"));
        QCOMPARE(QApplication::focusWidget(), EditOf(dialog.get(), general_id::kPhone2));
        QCOMPARE(EditOf(dialog.get(), general_id::kPhone2)->selectedText(), QString("601 234 567"));
        QCOMPARE(image, before);
    }

    // Both ways of rejecting, the "Anuluj" button and the Escape key, leave the image as loaded.
    // Escape is tried on a second editor.
    void cancelAndEscapeStoreNothing() {
        ConfigImage image = test::NoisyImage();
        const ConfigImage before = image;
        auto dialog = Open(EditorKind::GeneralSettings, image);
        Retype(dialog.get(), general_id::kSmsc, "+48111");
        Retype(dialog.get(), general_id::kReportPeriod, "60");
        Click(dialog.get(), kIdCancel);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(image, before);

        auto again = Open(EditorKind::Reports, image);
        QTest::mouseClick(BoxOf(again.get(), reports_id::kReportPhone2), Qt::LeftButton);
        QTest::keyClick(again.get(), Qt::Key_Escape);
        QVERIFY(!again->isVisible());
        QCOMPARE(image, before);
    }

    // A stored 16-digit number is shown whole even though the edit takes at most 14 characters. OK
    // then fails with the 14-character message.
    void editsRefuseLongerTextButShowALongerStoredNumberWhole() {
        ConfigImage image{};
        EncodePhoneNumber("1234567890123456", image.data() + field::kPhone3);
        auto dialog = Open(EditorKind::GeneralSettings, image);
        QLineEdit* phone3 = EditOf(dialog.get(), general_id::kPhone3);
        QCOMPARE(phone3->text(), QString("1234567890123456"));
        Click(dialog.get(), kIdOk);
        QCOMPARE(messages_, QStringList{"Wprowadź najwyżej 14 znaków."});
        QCOMPARE(QApplication::focusWidget(), phone3);

        // Keyboard trace: 16 digits, Backspace leaves 15, and "9" is refused while the text is
        // over the limit. A second Backspace leaves 14, and "78" is refused because the field is
        // full.
        phone3->setCursorPosition(16);
        QTest::keyClick(phone3, Qt::Key_Backspace);
        QTest::keyClicks(phone3, "9");  // still too long: no room to grow
        QCOMPARE(phone3->text(), QString("123456789012345"));
        QTest::keyClick(phone3, Qt::Key_Backspace);
        QTest::keyClicks(phone3, "78");
        QCOMPARE(phone3->text(), QString("12345678901234"));

        QLineEdit* pin = EditOf(dialog.get(), general_id::kPin);
        // Of six typed digits the PIN edit keeps four.
        QTest::keyClicks(pin, "123456");
        QCOMPARE(pin->text(), QString("1234"));
    }

    // Each operator button writes its fixed SMSC number into the SMSC edit alone. The invalid
    // "12abc" stays and no check runs, because nothing here presses OK. The image stays all zero.
    void operatorButtonsChangeOnlyTheSmscNumber() {
        ConfigImage image{};
        auto dialog = Open(EditorKind::GeneralSettings, image);
        Retype(dialog.get(), general_id::kPhone1, "600100200");
        Retype(dialog.get(), general_id::kSmsLimit, "12abc");
        const struct {
            int id;
            const char* number;
        } buttons[] = {{general_id::kTMobile, "+48602951111"},
                       {general_id::kOrange, "+48501200777"},
                       {general_id::kPlus, "+48601000310"},
                       {general_id::kPlay, "+48790998250"}};
        for (const auto& b : buttons) {
            Click(dialog.get(), b.id);
            QCOMPARE(EditOf(dialog.get(), general_id::kSmsc)->text(), QString(b.number));
        }
        QCOMPARE(EditOf(dialog.get(), general_id::kPhone1)->text(), QString("600100200"));
        QCOMPARE(EditOf(dialog.get(), general_id::kSmsLimit)->text(), QString("12abc"));
        QVERIFY(messages_.isEmpty());
        QCOMPARE(image, ConfigImage{});
    }

    void inputLinesWorkFromTheKeyboardAndCarryHiddenLines() {
        ConfigImage image{};
        // This line's byte has no visible boxes in the editor. It must survive OK unchanged.
        image[field::InputLineOffset(5)] = 0x37;
        auto dialog = Open(EditorKind::InputLines, image);
        using input_lines_id::Box;
        QCheckBox* first = BoxOf(dialog.get(), Box(1, 3));
        QCOMPARE(QApplication::focusWidget(), first);
        QCOMPARE(first->accessibleName(), QString("Linia L1, WL"));
        // Tab order: L1 WL, L1 WYL, L1 number 1, L2 WL, L2 WYL, L2 numbers 1..3, OK, Anuluj,
        // L1 numbers 2 and 3.
        const int order[] = {Box(1, 3), Box(1, 4), Box(1, 0), Box(2, 3), Box(2, 4), Box(2, 0),
                             Box(2, 1), Box(2, 2), kIdOk,     kIdCancel, Box(1, 1), Box(1, 2)};
        // Each box in the order gets Space before Tab, so every listed box is toggled from its
        // loaded state. OK and Anuluj only receive Tab, so neither is pressed.
        for (int id : order) {
            QCOMPARE(QApplication::focusWidget(), ui::FindControl(dialog.get(), id));
            if (id != kIdOk && id != kIdCancel) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        // Return accepts the dialog from the box that holds focus after the last Tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(image[490], std::uint8_t(0x37));
        QCOMPARE(image[491], std::uint8_t(0x37));
        QCOMPARE(image[field::InputLineOffset(5)], std::uint8_t(0x37));
    }

    void reportsTickBitsAndPutTheStartBoxTextLeft() {
        ConfigImage image{};
        image[field::kClipFlags] = 0xFF;
        auto dialog = Open(EditorKind::Reports, image);
        // With every flag bit set, this box loads ticked. Right-to-left direction puts its text on
        // the left of the box.
        QCheckBox* ignore = BoxOf(dialog.get(), reports_id::kIgnoreInputsAtStart);
        QVERIFY(ignore->isChecked());
        QCOMPARE(ignore->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(BoxOf(dialog.get(), reports_id::kClipAnyNumber)->accessibleName(),
                 QString("Odbieranie CLIP, DOWOLNY"));
        QTest::mouseClick(BoxOf(dialog.get(), reports_id::kControlAnyNumber), Qt::LeftButton);
        Click(dialog.get(), kIdOk);
        // Starting from 0xFF, OK writes 0x57 to the flags byte. Ticking the control box sets the
        // control byte to kAnyNumber.
        QCOMPARE(image[field::kClipFlags], std::uint8_t(0x57));
        QCOMPARE(image[field::kSmsControl], mask::kAnyNumber);
    }

    void smsTextsCountStoredBytesAndRefuseTooLongTexts() {
        ConfigImage image = test::NoisyImage();
        image[field::kSmsL1Off] = 0;
        const ConfigImage before = image;
        auto dialog = Open(EditorKind::SmsTexts, image);
        QLabel* length = dialog->findChild<QLabel*>(SmsLengthLabelName(sms_id::kL1Off));
        QVERIFY(length != nullptr);
        QCOMPARE(length->text(), QString("0/40"));

        Retype(dialog.get(), sms_id::kL1On, "Alarm $170");
        Retype(dialog.get(), sms_id::kL1Off, QString(38, 'x') + "$17");
        // 38 x's plus "$17" read 39/40, and adding "4ab" reads 41/40. By these numbers the counter
        // counts the dollar code as one stored byte, not as its typed characters.
        QCOMPARE(length->text(), QString("39/40"));
        QTest::keyClicks(EditOf(dialog.get(), sms_id::kL1Off), "4ab");
        QCOMPARE(length->text(), QString("41/40"));
        // Over the limit the counter turns red.
        QCOMPARE(length->palette().color(QPalette::WindowText), QColor(Qt::red));

        Click(dialog.get(), kIdOk);
        QCOMPARE(messages_, QStringList{"Tekst \"L1-wyłączenie\" za długi.\nMax. 40 znaków !"});
        QVERIFY(dialog->isVisible());
        QCOMPARE(QApplication::focusWidget(), EditOf(dialog.get(), sms_id::kL1Off));
        QCOMPARE(image, before);
        Click(dialog.get(), kIdCancel);
        QCOMPARE(image, before);

        auto second = Open(EditorKind::SmsTexts, image);
        // "$17" has only two digits after the dollar sign, so the report text fails its check.
        // "$174" passes.
        Retype(second.get(), sms_id::kReport, "Łódź $17");
        Click(second.get(), kIdOk);
        QCOMPARE(messages_.last(), QString("Tekst \"RAPORT\": po znaku $ muszą stać trzy cyfry."));
        Retype(second.get(), sms_id::kReport, "Łódź $174");
        Click(second.get(), kIdOk);
        QCOMPARE(second->result(), int(QDialog::Accepted));

        auto reopened = Open(EditorKind::SmsTexts, image);
        // The text comes back without its Polish letters, so the stored bytes cannot hold "Łódź".
        QCOMPARE(EditOf(reopened.get(), sms_id::kReport)->text(), QString("Lodz $174"));
        QVERIFY(ui::FindControl(reopened.get(), sms_id::kCodesList)->isHidden());
    }

    // A screen reader hears the counter's value and that the text is too long, not only its
    // fixed name.
    void smsLengthCountersNameTheirValueForScreenReaders() {
        ConfigImage image{};
        auto dialog = Open(EditorKind::SmsTexts, image);
        auto* length = dialog->findChild<QLabel*>(SmsLengthLabelName(sms_id::kL1Off));
        QVERIFY(length != nullptr);
        QAccessibleInterface* counter = QAccessible::queryAccessibleInterface(length);
        QVERIFY(counter != nullptr);
        // The accessible name joins the label, the word "długość" and the shown count.
        QCOMPARE(counter->text(QAccessible::Name), QString("L1 - wyłączenie, długość: 0/40"));

        const struct {
            QString text;
            QString shown;
            QString name;
            QString description;
        } steps[] = {
            {QString(41, 'x'), "41/40", "L1 - wyłączenie, długość: 41/40, za długi", "za długi"},
            {QString(40, 'x'), "40/40", "L1 - wyłączenie, długość: 40/40", ""},
        };
        // The description reads "za długi" only while the text is over 40. At exactly 40 it is
        // empty and the name loses its suffix.
        for (const auto& step : steps) {
            Retype(dialog.get(), sms_id::kL1Off, step.text);
            QCOMPARE(length->text(), step.shown);
            QCOMPARE(counter->text(QAccessible::Name), step.name);
            QCOMPARE(counter->text(QAccessible::Description), step.description);
        }
    }

    // A template that lacks a control the form binds, or has it as another kind, fails when the
    // editor is built, naming the control.
    void aMissingBoundControlFailsAtConstruction() {
        ConfigImage image{};
        const struct {
            const DialogTemplate& (*dialogTemplate)();
            std::unique_ptr<EditorForm> (*form)();
            const char* message;
        } cases[] = {
            {SmsTextsTemplate, MakeEditorForm<GeneralSettingsForm>, "no QLineEdit with id 1000"},
            {ReportsTemplate, MakeEditorForm<InputLinesForm>, "no QCheckBox with id 1033"},
            {GeneralSettingsTemplate, MakeEditorForm<ReportsForm>,
             "control 1025 is a QPushButton, not a QCheckBox"},
        };
        for (const auto& c : cases) {
            // Each case pairs a form with another editor's template. `contains` lets the exception
            // add more context around the named control.
            const std::optional<QString> message = ThrownMessage(
                [&] { CEditorDialog dialog(c.dialogTemplate(), c.form(), image, nullptr); });
            QVERIFY(message.has_value());
            QVERIFY2(message->contains(c.message), qPrintable(*message));
        }
    }

    void codesListShowsTheLinesReadOnly() {
        auto dialog = std::make_unique<CSmsCodesDialog>(nullptr);
        ShowActive(dialog.get());
        auto* list = ui::Control<QPlainTextEdit>(dialog.get(), sms_codes_id::kList);
        QVERIFY(list->isReadOnly());
        // The list ends each line with a break, so splitting yields one more, empty, string than
        // there are lines.
        const QStringList lines = list->toPlainText().split('\n');
        QStringList expected;
        for (std::string_view line : kSmsCodesListLines) {
            expected << QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        }
        expected << QString();  // after the last break
        QCOMPARE(lines, expected);
        QCOMPARE(dialog->windowTitle(), QString("Dialog"));

        // Reached from the keyboard, the text can be selected for copying but not changed.
        QTest::keyClick(dialog.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        // Ctrl+A must select the whole text, and typing afterwards must leave it unchanged.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(list->textCursor().selectedText().size(), list->toPlainText().size());
        QTest::keyClicks(list, "x");
        QCOMPARE(list->toPlainText().split('\n'), lines);
    }

    void runEditorOpensEachEditorModally() {
        // OK without changes stores what the form makes of the image: the dialog binds every
        // member, hidden ones included.
        const struct {
            EditorKind kind;
            const char* caption;
            std::function<void(ConfigImage&)> reference;
        } editors[] = {
            {EditorKind::GeneralSettings, "Ustawienia ogólne", LoadAndStore<GeneralSettingsForm>},
            {EditorKind::InputLines, "Linie  meldunkowe", LoadAndStore<InputLinesForm>},
            {EditorKind::SmsTexts, "Teksty wiadomości SMS", LoadAndStore<SmsTextsForm>},
            {EditorKind::Reports, "Ustawienia raportów i sterowania", LoadAndStore<ReportsForm>},
        };
        for (const auto& e : editors) {
            ConfigImage image = test::NoisyImage();
            ConfigImage expected = image;
            e.reference(expected);
            QString seen;
            // A zero-delay timer fires only once RunEditor's modal loop is running. So it finds
            // the modal editor, notes its title and presses OK from inside that loop.
            QTimer::singleShot(0, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                QVERIFY(modal != nullptr);
                seen = modal->windowTitle();
                Click(modal, kIdOk);
            });
            RunEditor(e.kind, image, nullptr);
            QCOMPARE(seen, QString(e.caption));
            // The image after OK must match what the form's own load, take and store produce. That
            // holds only if hidden members are bound and written back.
            QVERIFY(image == expected);
        }
    }
};

// QTEST_MAIN creates the application the widgets need and runs each private slot, calling init
// before it and cleanup after it.
QTEST_MAIN(EditorDialogsTest)
#include "EditorDialogsTest.moc"
