/*
 * Builds dialogs from DialogTemplate and MenuTemplate through ui::BuildDialog and ui::BuildMenuBar
 * and checks what comes out. It covers dialog units turned into pixels through the font's base
 * units, and controls found by id through ui::Control, FindControl and RequireControl. It also
 * checks the controls' accessible names, states, radio groups and tab order, and finds menu
 * actions by command id. Every dialog test builds SampleTemplate, so a change to that template can
 * affect all of them.
 */
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <stdexcept>

#include "DialogBuilder.h"
#include "TestRegistry.h"

using namespace telikon;

namespace {

// Fields are filled positionally in ControlTemplate's declaration order, so the parameter order
// must match it.
ControlTemplate Make(int id, ControlKind kind, std::string text, int x, int y, int w, int h,
                     std::uint32_t style = 0, std::string accessibleName = {}) {
    return {id, kind, std::move(text), x, y, w, h, style, std::move(accessibleName)};
}

DialogTemplate SampleTemplate() {
    using namespace style;
    using enum ControlKind;
    DialogTemplate t;
    t.id = 900;
    t.caption = "Próba";
    t.width = 200;
    t.height = 120;
    // Order matters: the label precedes edit 1001, which becomes its buddy, and template order
    // becomes tab order. Controls with kNoControlId get object names by their index among unnamed
    // controls: the label is 0 and the group box is 1.
    t.controls = {
        Make(kNoControlId, Label, "&Nazwa:\nwiersz", 5, 5, 40, 16),
        Make(kNoControlId, GroupBox, "Ramka", 2, 2, 196, 116),
        Make(1001, Edit, "", 50, 5, 73, 12, kTabStop | kBorder, "Nazwa modułu"),
        Make(1002, Edit, "", 50, 20, 73, 12, kTabStop | kHidden),
        Make(1003, PushButton, "&Zapisz", 130, 5, 50, 14, kTabStop | kDisabled),
        Make(1010, RadioButton, "A1", 5, 40, 30, 10, kTabStop | kGroup),
        Make(1011, RadioButton, "A2", 5, 50, 30, 10, kTabStop),
        Make(1020, RadioButton, "B1", 50, 40, 30, 10, kTabStop | kGroup),
        Make(1021, RadioButton, "B2", 50, 50, 30, 10, kTabStop),
        Make(1030, CheckBox, "Zaznacz && sprawdź", 5, 70, 80, 10, kTabStop),
        Make(kIdOk, DefaultPushButton, "OK", 130, 100, 50, 14, kTabStop),
    };
    return t;
}

}  // namespace

class DialogBuilderTest : public QObject {
    Q_OBJECT

  private slots:
    void baseUnitsComeFromTheFontsOwnMetrics() {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        for (int points : {8, 12, 20}) {
            font.setPointSize(points);
            const QFontMetrics metrics(font);
            const ui::DialogBaseUnits units = ui::BaseUnitsOf(font);
            const int alphabet = metrics.horizontalAdvance(
                QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
            // Half the average letter width, rounded up. For example, an alphabet 312 pixels wide
            // gives 312/26 = 12, and (12 + 1)/2 = 6.
            QCOMPARE(units.x, (alphabet / 26 + 1) / 2);
            QCOMPARE(units.y, metrics.height());
        }
        // Quarters and eighths round half away from zero.
        const ui::DialogBaseUnits units{6, 13};
        // x: 73·6/4 = 109.5 → 110. y: 14·13/8 = 22.75 → 23. w: 3·6/4 = 4.5 → 5. h: 5·13/8 = 8.125
        // → 8.
        QCOMPARE(units.ToPixels(73, 14, 3, 5), QRect(110, 23, 5, 8));
    }

    void missingFontFallsBackToTheSystemFontAtTheTemplateSize() {
        DialogTemplate t = SampleTemplate();
        // The template's point size is left as SampleTemplate sets it, and the check expects 8 to
        // survive the family fallback.
        t.fontFamily = "No Such Font Family 1987";
        const QFont font = ui::DialogFont(t);
        QCOMPARE(font.family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
        QCOMPARE(font.pointSize(), 8);
    }

    void controlsAreNamedPlacedAndStyledAsTheTemplateSays() {
        QDialog dialog;
        const ui::DialogBaseUnits units = ui::BuildDialog(SampleTemplate(), &dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Próba"));
        // The dialog's own size goes through the same conversion as its controls.
        QCOMPARE(dialog.size(), QSize(units.ToPixelsX(200), units.ToPixelsY(120)));

        auto* edit = ui::Control<QLineEdit>(&dialog, 1001);
        QVERIFY(edit);
        QCOMPARE(edit->geometry(), units.ToPixels(50, 5, 73, 12));
        QCOMPARE(edit->accessibleName(), QStringLiteral("Nazwa modułu"));
        QVERIFY(ui::Control<QLineEdit>(&dialog, 1002)->isHidden());
        QVERIFY(!ui::Control<QPushButton>(&dialog, 1003)->isEnabled());
        // The accessible name is the button text with its mnemonic marker removed.
        QCOMPARE(ui::FindControl(&dialog, 1003)->accessibleName(), QStringLiteral("Zapisz"));
        QVERIFY(ui::Control<QPushButton>(&dialog, kIdOk)->isDefault());

        auto* label = dialog.findChild<QLabel*>(ui::UnnamedControlObjectName(0));
        QVERIFY(label);
        // The mnemonic marker is dropped and the line break becomes a space.
        QCOMPARE(label->accessibleName(), QStringLiteral("Nazwa: wiersz"));
        QCOMPARE(label->buddy(), edit);  // its mnemonic leads to the next control
        // A doubled ampersand stands for one literal ampersand and is not a mnemonic.
        QCOMPARE(ui::FindControl(&dialog, 1030)->accessibleName(),
                 QStringLiteral("Zaznacz & sprawdź"));
        QVERIFY(dialog.findChild<QGroupBox*>(ui::UnnamedControlObjectName(1)));
    }

    void radioButtonsFormOneGroupPerGroupStyle() {
        QDialog dialog;
        ui::BuildDialog(SampleTemplate(), &dialog);
        auto* a1 = ui::Control<QRadioButton>(&dialog, 1010);
        auto* a2 = ui::Control<QRadioButton>(&dialog, 1011);
        auto* b1 = ui::Control<QRadioButton>(&dialog, 1020);
        // kGroup starts a new exclusive group: A1 and A2 share one, B1 and B2 another. Clicking A2
        // must uncheck A1 but leave B1 checked.
        a1->click();
        b1->click();
        QVERIFY(a1->isChecked());
        a2->click();
        QVERIFY(!a1->isChecked());
        QVERIFY(b1->isChecked());
    }

    // A window takes its controls once, when it is built: a wrong id or kind fails there and
    // names the window and the control.
    void requiredControlsFailAtOnceForAWrongIdOrKind() {
        QDialog dialog;
        ui::BuildDialog(SampleTemplate(), &dialog);
        QCOMPARE(ui::RequireControl<QLineEdit>(&dialog, 1001),
                 ui::Control<QLineEdit>(&dialog, 1001));
        // Each lookup is paired with its exact exception text, which begins with the dialog
        // caption in quotes.
        const struct {
            std::function<void()> lookup;
            QString message;
        } cases[] = {
            {[&] { ui::RequireControl<QLineEdit>(&dialog, 1099); },
             "\"Próba\": no QLineEdit with id 1099"},
            {[&] { ui::RequireControl<QCheckBox>(&dialog, 1001); },
             "\"Próba\": control 1001 is a QLineEdit, not a QCheckBox"},
            {[&] { ui::RequireMenuAction(&dialog, 32771); }, "\"Próba\": no QAction with id 32771"},
        };
        for (const auto& c : cases) {
            QString message;
            // If no exception is thrown, message stays empty and the comparison fails.
            try {
                c.lookup();
            } catch (const std::logic_error& error) {
                message = QString::fromUtf8(error.what());
            }
            QCOMPARE(message, c.message);
        }
    }

    void tabOrderFollowsTheTemplateAndSkipsWhatCannotTakeTheFocus() {
        QDialog dialog;
        ui::BuildDialog(SampleTemplate(), &dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget* current = ui::FindControl(&dialog, 1001);
        QStringList order;
        // Walks seven steps of the focus chain, skipping anything that cannot take focus. That
        // skips the hidden edit 1002, the disabled button 1003, the label and the group box. The
        // last name is the OK button's.
        for (int i = 0; i < 7; ++i) {
            order << current->objectName();
            current = current->nextInFocusChain();
            while (current->focusPolicy() == Qt::NoFocus || !current->isVisibleTo(&dialog) ||
                   !current->isEnabled()) {
                current = current->nextInFocusChain();
            }
        }
        QCOMPARE(order, QStringList({"1001", "1010", "1011", "1020", "1021", "1030", "1"}));
        QCOMPARE(ui::FindControl(&dialog, 1001)->focusPolicy(), Qt::StrongFocus);
        QCOMPARE(dialog.findChild<QWidget*>(ui::UnnamedControlObjectName(0))->focusPolicy(),
                 Qt::NoFocus);
    }

    void menuActionsAreFoundByCommand() {
        // The entry with id 0 and empty text sits between the two commands; 102 is in no popup, so
        // its lookup must fail.
        MenuTemplate menu{.id = 7,
                          .popups = {{"&Plik", {{100, "Otwórz"}, {0, ""}, {101, "Zamknij"}}}}};
        QWidget window;
        QMenuBar* bar = ui::BuildMenuBar(menu, &window);
        // The single popup becomes the single top-level action of the bar.
        QCOMPARE(bar->actions().size(), 1);
        QAction* close = ui::FindMenuAction(&window, 101);
        QVERIFY(close);
        QCOMPARE(close->text(), QStringLiteral("Zamknij"));
        QVERIFY(!ui::FindMenuAction(&window, 102));
    }
};

TELIKON_REGISTER_TEST(DialogBuilderTest)
#include "DialogBuilderTest.moc"
