// Every text of every dialog template shows whole in the Qt windows, in the font each window
// gets: cut or wrapped out of sight, "L1 - wyłączenie" reads as "L1 -", which could be either of
// the line's texts.

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QtTest>

#include "DialogBuilder.h"
#include "TemplateList.h"

using namespace telikon;

namespace {

// The room a widget gives its text and what the text takes there, in the widget's font.
struct TextFit {
    QSize room;
    QSize needed;
};

constexpr int kUnbounded = 1 << 20;

// A label draws its text in its contents rectangle, broken at words when it wraps.
TextFit LabelFit(const QLabel& label) {
    const QRect room = label.contentsRect();
    int flags = Qt::TextShowMnemonic | static_cast<int>(label.alignment());
    if (label.wordWrap()) {
        flags |= Qt::TextWordWrap;
    }
    const QRect needed = label.fontMetrics().boundingRect(QRect(0, 0, room.width(), kUnbounded),
                                                          flags, label.text());
    return {room.size(), needed.size()};
}

// A button draws its text on one line in the contents rectangle its style gives it.
TextFit ButtonFit(const QAbstractButton& button, QStyle::SubElement contents) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    return {room.size(), button.fontMetrics().size(Qt::TextShowMnemonic, button.text())};
}

// A group box's title starts where its style puts the label and ends before the frame's end.
TextFit GroupBoxFit(const QGroupBox& box) {
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    const QSize text = box.fontMetrics().size(Qt::TextShowMnemonic, box.title());
    return {QSize(box.width() - label.left(), label.height()), text};
}

TextFit Measure(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return LabelFit(*label);
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(&widget)) {
        return ButtonFit(*box, QStyle::SE_CheckBoxContents);
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(&widget)) {
        return ButtonFit(*radio, QStyle::SE_RadioButtonContents);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
        return ButtonFit(*button, QStyle::SE_PushButtonContents);
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget)) {
        return GroupBoxFit(*group);
    }
    return {};
}

bool ShowsText(const ControlTemplate& control) {
    return !control.text.empty() && !(control.style & style::kHidden) &&
           control.kind != ControlKind::Edit && control.kind != ControlKind::Icon &&
           control.kind != ControlKind::BlackFrame;
}

}  // namespace

class DialogTextsTest : public QObject {
    Q_OBJECT

  private slots:
    void everyTextShowsWholeInItsWidgetsFont_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < static_cast<int>(std::size(kTemplates)); ++i) {
            QTest::newRow(kTemplates[i].name) << i;
        }
    }

    void everyTextShowsWholeInItsWidgetsFont() {
        QFETCH(int, index);
        const DialogTemplate& dialogTemplate = kTemplates[index].get();
        QDialog dialog;
        ui::BuildDialog(dialogTemplate, &dialog);
        QStringList clipped;
        for (int i = 0; i < static_cast<int>(dialogTemplate.controls.size()); ++i) {
            const ControlTemplate& control = dialogTemplate.controls[static_cast<std::size_t>(i)];
            if (!ShowsText(control)) {
                continue;
            }
            const QString name = control.id == kNoControlId ? ui::UnnamedControlObjectName(i)
                                                            : ui::ControlObjectName(control.id);
            const QWidget* widget = dialog.findChild<QWidget*>(name);
            QVERIFY2(widget != nullptr, qPrintable(name));
            const TextFit fit = Measure(*widget);
            if (fit.needed.isEmpty() || fit.needed.width() > fit.room.width() ||
                fit.needed.height() > fit.room.height()) {
                clipped << QStringLiteral("control %1 \"%2\" needs %3x%4 px, has %5x%6")
                               .arg(i)
                               .arg(QString::fromStdString(control.text))
                               .arg(fit.needed.width())
                               .arg(fit.needed.height())
                               .arg(fit.room.width())
                               .arg(fit.room.height());
            }
        }
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1String("; "))));
    }
};

QTEST_MAIN(DialogTextsTest)
#include "DialogTextsTest.moc"
