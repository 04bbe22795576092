/*
 * Builds Qt widgets from dialog and menu templates laid out in dialog units. The dialog font gives
 * the base units that turn each control's rectangle into pixels; controls are made in template
 * order, which also decides radio groups, the tab order and which control a label's mnemonic
 * focuses. Controls are found again by object names made from their ids, and menu actions by their
 * command numbers; RequireMenuAction throws std::logic_error, naming the window, when an action is
 * missing.
 */
#include "DialogBuilder.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "Accessibility.h"
#include "AppIcon.h"
#include "DialogBuilderTexts.h"

namespace telikon::ui {

namespace {

// Rounds units * base / divisor to the nearest integer, halves away from zero.
int Scale(int units, int base, int divisor) {
    // Example: Scale(10, 7, 4) is 17.5, which rounds to 18; Scale(-10, 7, 4) gives -18.
    return static_cast<int>(std::lround(static_cast<double>(units) * base / divisor));
}

// True when any bit of `flag` is set.
bool Has(const ControlTemplate& control, std::uint32_t flag) {
    return (control.style & flag) != 0;
}

QString TextOf(const ControlTemplate& control) {
    return QString::fromStdString(control.text);
}

// Removes the mnemonic marks: "&x" becomes "x" and "&&" becomes "&".
QString WithoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Example: "Save && &Quit" becomes "Save & Quit"; a lone '&' at the very end has nothing
        // after it and is kept.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

bool HasMnemonic(const QString& text) {
    // "&&" pairs are skipped as escapes, so "A && B" has no mnemonic while "A && &B" has one; a
    // final '&' is never tested.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            if (text[i + 1] != u'&') {
                return true;
            }
            ++i;
        }
    }
    return false;
}

// Centre wins when both centre and right are set; neither gives left.
Qt::Alignment HorizontalAlignment(const ControlTemplate& control) {
    if (Has(control, style::kAlignCenter)) {
        return Qt::AlignHCenter;
    }
    if (Has(control, style::kAlignRight)) {
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

QWidget* CreateEdit(const ControlTemplate& control, QWidget* parent) {
    // A multi-line edit never shows a horizontal scroll bar, and shows a vertical one always with
    // kVScroll and never without it.
    if (Has(control, style::kMultiLine)) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setPlainText(TextOf(control));
        edit->setReadOnly(Has(control, style::kReadOnly));
        edit->setVerticalScrollBarPolicy(Has(control, style::kVScroll) ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Without automatic horizontal scrolling a multi-line edit wraps its lines.
        edit->setLineWrapMode(Has(control, style::kAutoHScroll) ? QPlainTextEdit::NoWrap
                                                                : QPlainTextEdit::WidgetWidth);
        if (!Has(control, style::kBorder)) {
            edit->setFrameShape(QFrame::NoFrame);
        }
        return edit;
    }
    auto* edit = new QLineEdit(TextOf(control), parent);
    edit->setReadOnly(Has(control, style::kReadOnly));
    if (Has(control, style::kPassword)) {
        edit->setEchoMode(QLineEdit::Password);
    }
    // A single-line edit has a frame only with kBorder.
    edit->setFrame(Has(control, style::kBorder));
    edit->setAlignment(HorizontalAlignment(control) | Qt::AlignVCenter);
    return edit;
}

QWidget* CreateLabel(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // A carriage return breaks a static text's line just as a line feed does.
    QString text = TextOf(control);
    // "\r\n" is replaced first, so a pair becomes one line break rather than two.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    label->setText(text);
    label->setAlignment(HorizontalAlignment(control) | Qt::AlignTop);
    label->setWordWrap(!Has(control, style::kNoWordWrap));
    return label;
}

// The templates were laid out for a font that may be missing here, and a wider one would wrap
// a label's line into more lines than its control has room for. Such a label grows sideways to
// its widest line instead, from the edge its alignment keeps.
void FitLabelLines(QLabel* label, const ControlTemplate& control) {
    const QFontMetrics metrics(label->font());
    int widest = 0;
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Each line's width is its advance plus one pixel.
        widest = std::max(widest, metrics.horizontalAdvance(line) + 1);
    }
    QRect rect = label->geometry();
    // Nothing changes when every unwrapped line already fits the template's width.
    if (widest <= rect.width()) {
        return;
    }
    // The 1 << 20 height leaves the bounding rectangle free to report the full wrapped height.
    const QRect wrapped =
        metrics.boundingRect(QRect(0, 0, rect.width(), 1 << 20), Qt::TextWordWrap, label->text());
    // The width check catches a single word wider than the control, which word wrap cannot break.
    if (label->wordWrap() && wrapped.height() <= rect.height() && wrapped.width() <= rect.width()) {
        return;  // it wraps as designed
    }
    label->setWordWrap(false);
    const int growth = widest - rect.width();
    if (Has(control, style::kAlignRight)) {
        rect.setLeft(rect.left() - growth);
    } else if (Has(control, style::kAlignCenter)) {
        // Centred growth is split with the odd pixel on the right: growth 7 moves the left edge 3
        // and the right edge 4.
        rect.adjust(-growth / 2, 0, growth - growth / 2, 0);
    } else {
        rect.setWidth(widest);
    }
    // With wrapping off, the height is raised to at least one line spacing per line.
    rect.setHeight(std::max(rect.height(), metrics.lineSpacing() * static_cast<int>(lines.size())));
    label->setGeometry(rect);
}

QWidget* CreateIcon(const ControlTemplate& control, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The template's text holds the icon id as a number; text that is not a number gives id 0.
    const QIcon icon = IconResource(QString::fromStdString(control.text).toInt());
    // Icon controls size themselves to a standard icon, whatever the template says.
    const int side = label->style()->pixelMetric(QStyle::PM_LargeIconSize);
    label->setPixmap(icon.pixmap(side, side));
    // Only a size is set here; BuildControls only moves an icon, so the template's size is
    // ignored.
    label->resize(side, side);
    return label;
}

QWidget* CreateWidget(const ControlTemplate& control, QWidget* parent) {
    switch (control.kind) {
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
            auto* button = new QPushButton(TextOf(control), parent);
            // Every push button is auto-default, so the focused one takes Enter; the template's
            // default button takes it otherwise.
            button->setAutoDefault(true);
            button->setDefault(control.kind == ControlKind::DefaultPushButton);
            return button;
        }
        case ControlKind::Edit:
            return CreateEdit(control, parent);
        case ControlKind::CheckBox:
            return new QCheckBox(TextOf(control), parent);
        case ControlKind::RadioButton: {
            // Exclusive in the button group the builder puts it in; it stays auto-exclusive too,
            // as a radio button that is one of a group for arrow keys and screen readers.
            auto* radio = new QRadioButton(TextOf(control), parent);
            ClickOnAccessibleAction(radio);
            return radio;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(TextOf(control), parent);
        case ControlKind::Label:
            return CreateLabel(control, parent);
        case ControlKind::Icon:
            return CreateIcon(control, parent);
        case ControlKind::BlackFrame: {
            auto* frame = new QFrame(parent);
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            QPalette palette = frame->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            frame->setPalette(palette);
            return frame;
        }
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(parent);
            bar->setRange(0, 100);
            bar->setTextVisible(false);
            return bar;
        }
    }
    // A kind outside the switch gets an empty placeholder widget.
    return new QWidget(parent);
}

bool CanTakeFocus(ControlKind kind) {
    switch (kind) {
        case ControlKind::GroupBox:
        case ControlKind::Label:
        case ControlKind::Icon:
        case ControlKind::BlackFrame:
        case ControlKind::ProgressBar:
            return false;
        default:
            return true;
    }
}

bool IsBackdrop(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::BlackFrame;
}

}  // namespace

// Each coordinate is scaled on its own, so the right edge can differ by a pixel from scaling left
// plus width.
QRect DialogBaseUnits::ToPixels(int left, int top, int width, int height) const {
    return {ToPixelsX(left), ToPixelsY(top), ToPixelsX(width), ToPixelsY(height)};
}

// Example with x = 7: 10 horizontal units are 10 * 7 / 4 = 17.5, so 18 pixels.
int DialogBaseUnits::ToPixelsX(int units) const {
    return Scale(units, x, 4);
}

// Example with y = 16: 10 vertical units are 10 * 16 / 8 = 20 pixels.
int DialogBaseUnits::ToPixelsY(int units) const {
    return Scale(units, y, 8);
}

DialogBaseUnits BaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // `width / 26` is twice the average letter width, and (n + 1) / 2 halves it rounding up: 52
    // letters 364 pixels wide give 14, then 7.
    return {(width / 26 + 1) / 2, metrics.height()};
}

QFont DialogFont(const DialogTemplate& dialogTemplate) {
    const QString family = QString::fromStdString(dialogTemplate.fontFamily);
    QFont font;
    // An empty or uninstalled family falls back to the system's general font; a point size of zero
    // or less keeps that font's own size.
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
        font = QFont(family);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    }
    if (dialogTemplate.fontPointSize > 0) {
        font.setPointSize(dialogTemplate.fontPointSize);
    }
    return font;
}

// Named controls use their decimal id and unnamed ones "static_N" by template index, so the two
// never collide and FindControl can look up the first kind.
QString ControlObjectName(int id) {
    return QString::number(id);
}

QString UnnamedControlObjectName(int templateIndex) {
    return QStringLiteral("static_%1").arg(templateIndex);
}

QString AccessibleNameOf(const ControlTemplate& control) {
    if (!control.accessibleName.empty()) {
        return QString::fromStdString(control.accessibleName);
    }
    // Otherwise the text without mnemonics, with line breaks and tabs as spaces and runs of white
    // space collapsed: "&File\r\nname" becomes "File name".
    QString text = WithoutMnemonics(TextOf(control));
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(u'\n', u' ');
    text.replace(u'\t', u' ');
    return text.simplified();
}

DialogBaseUnits BuildControls(const DialogTemplate& written, QWidget* client) {
    // Everything below lays out ShownTemplate's result, not the template as written.
    const DialogTemplate dialogTemplate = ShownTemplate(written);
    const QFont font = DialogFont(dialogTemplate);
    client->setFont(font);
    const DialogBaseUnits units = BaseUnitsOf(font);
    // The client area is fixed to the template's size in dialog units.
    client->setFixedSize(units.ToPixelsX(dialogTemplate.width),
                         units.ToPixelsY(dialogTemplate.height));

    QButtonGroup* radioGroup = nullptr;
    QWidget* previousTabStop = nullptr;
    std::vector<QWidget*> backdrops;
    std::vector<QLabel*> labelsAwaitingBuddy;

    int index = 0;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = CreateWidget(control, client);
        widget->setObjectName(control.id == kNoControlId ? UnnamedControlObjectName(index)
                                                         : ControlObjectName(control.id));
        widget->setAccessibleName(AccessibleNameOf(control));
        const QRect rect = units.ToPixels(control.x, control.y, control.width, control.height);
        if (control.kind == ControlKind::Icon) {
            widget->move(rect.topLeft());
        } else {
            widget->setGeometry(rect);
        }

        if (control.kind == ControlKind::RadioButton) {
            // A radio button opens a new exclusive group when it has kGroup or follows a non-radio
            // control with kGroup; otherwise it joins the current group, even across other
            // controls without kGroup.
            if (radioGroup == nullptr || Has(control, style::kGroup)) {
                radioGroup = new QButtonGroup(client);
                radioGroup->setExclusive(true);
            }
            radioGroup->addButton(static_cast<QRadioButton*>(widget));
        } else if (Has(control, style::kGroup)) {
            radioGroup = nullptr;  // a new group starts at any kGroup control
        }

        // Only kTabStop controls join the tab chain, in template order; other focusable ones take
        // focus only by click.
        if (!CanTakeFocus(control.kind)) {
            widget->setFocusPolicy(Qt::NoFocus);
        } else if (Has(control, style::kTabStop)) {
            widget->setFocusPolicy(Qt::StrongFocus);
            if (previousTabStop != nullptr) {
                QWidget::setTabOrder(previousTabStop, widget);
            }
            previousTabStop = widget;
        } else {
            widget->setFocusPolicy(Qt::ClickFocus);
        }

        // A label's mnemonic moves the focus to the next control that can take it.
        if (CanTakeFocus(control.kind) && !Has(control, style::kHidden)) {
            for (QLabel* label : labelsAwaitingBuddy) {
                label->setBuddy(widget);
            }
            labelsAwaitingBuddy.clear();
        }
        if (control.kind == ControlKind::Label) {
            auto* label = static_cast<QLabel*>(widget);
            // A label with a mnemonic switches to AutoText and waits for a buddy; without one, its
            // "&&" escapes are reduced to single '&' for plain display.
            if (HasMnemonic(label->text())) {
                label->setTextFormat(Qt::AutoText);
                labelsAwaitingBuddy.push_back(label);
            } else {
                label->setText(WithoutMnemonics(label->text()));
            }
            // Fitted after the text is final, since stripping marks changes the line widths.
            FitLabelLines(label, control);
        }

        // Backdrops are lowered after the loop in reverse, so they end below every control while
        // keeping their template order among themselves.
        if (IsBackdrop(control.kind)) {
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
            backdrops.push_back(widget);
        }
        widget->setEnabled(!Has(control, style::kDisabled));
        widget->setVisible(!Has(control, style::kHidden));
        ++index;
    }
    // Labels still waiting when the template ends get no buddy, so their marks are stripped to
    // plain text.
    for (QLabel* label : labelsAwaitingBuddy) {
        label->setText(WithoutMnemonics(label->text()));
    }
    // Frames are drawn behind the controls they surround, whatever their place in the template.
    for (auto it = backdrops.rbegin(); it != backdrops.rend(); ++it) {
        (*it)->lower();
    }
    return units;
}

DialogBaseUnits BuildDialog(const DialogTemplate& written, QDialog* dialog) {
    const DialogTemplate dialogTemplate = ShownTemplate(written);
    dialog->setWindowTitle(QString::fromStdString(dialogTemplate.caption));
    // The title comes from the template's caption, and the context-help button is removed.
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setWindowIcon(IconResource(kApplicationIconId));
    return BuildControls(dialogTemplate, dialog);
}

QMenuBar* BuildMenuBar(const MenuTemplate& menuTemplate, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    bar->setObjectName(QStringLiteral("menu_%1").arg(menuTemplate.id));
    for (const MenuPopupTemplate& popup : menuTemplate.popups) {
        QMenu* menu = bar->addMenu(QString::fromStdString(popup.title));
        menu->setObjectName(QStringLiteral("popup_%1").arg(WithoutMnemonics(menu->title())));
        for (const MenuItemTemplate& item : popup.items) {
            // A command of 0 marks a separator and makes no action.
            if (item.command == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromStdString(item.text));
            // Actions are named by command number, which FindMenuAction searches for.
            action->setObjectName(QString::number(item.command));
        }
    }
    return bar;
}

QWidget* FindControl(const QWidget* root, int id) {
    // Searches all descendants and returns nullptr when no child has that name.
    return root->findChild<QWidget*>(ControlObjectName(id));
}

QAction* FindMenuAction(const QWidget* root, int command) {
    return root->findChild<QAction*>(QString::number(command));
}

void ThrowMissingControl(const QWidget* root, int id, const char* expectedClass,
                         const QObject* found) {
    // The window is named by its title, or by its class when untitled, and the message tells a
    // missing id from one of the wrong class, as in "\"Options\": no QAction with id 12".
    const QString window = root->windowTitle().isEmpty()
                               ? QString::fromLatin1(root->metaObject()->className())
                               : root->windowTitle();
    const QString what =
        found == nullptr
            ? QStringLiteral("no %1 with id %2").arg(QLatin1String(expectedClass)).arg(id)
            : QStringLiteral("control %1 is a %2, not a %3")
                  .arg(id)
                  .arg(QLatin1String(found->metaObject()->className()),
                       QLatin1String(expectedClass));
    throw std::logic_error(QStringLiteral("\"%1\": %2").arg(window, what).toStdString());
}

// Never returns nullptr: a missing action throws through ThrowMissingControl.
QAction* RequireMenuAction(const QWidget* root, int command) {
    if (QAction* action = FindMenuAction(root, command)) {
        return action;
    }
    ThrowMissingControl(root, command, QAction::staticMetaObject.className(), nullptr);
}

}  // namespace telikon::ui
