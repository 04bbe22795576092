/*
 * Adds what the general settings and SMS texts editors need beyond the common dialog, working only
 * through its bound controls and public methods. The first gets text limits and operator buttons;
 * the second gets length counters and the codes list button. ShowLength updates a counter on every
 * change of its text.
 */
#include "EditorAdditions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "Accessibility.h"
#include "CEditorDialog.h"
#include "CSmsCodesDialog.h"
#include "GeneralSettingsForm.h"
#include "SmsTextsForm.h"
#include "Templates.h"

namespace telikon {

namespace {

// Room on the right for the length labels, in dialog units.
constexpr int kLengthColumnX = 232;
constexpr int kLengthColumnWidth = 24;

// True for the controls that SmsTextsForm lists as text fields.
bool IsSmsText(int controlId) {
    return std::any_of(SmsTextsForm::kFields.begin(), SmsTextsForm::kFields.end(),
                       [&](const SmsTextField& f) { return f.controlId == controlId; });
}

void ShowLength(const CEditorDialog& dialog, const ui::ValueLabel& counter, const QString& text) {
    const std::size_t stored = SmsTextsForm::StoredLength(text.toStdString());
    const bool tooLong = stored > SmsTextsForm::kMaxStoredBytes;
    // The remark is empty unless the text is too long.
    const std::string_view remark = tooLong ? SmsTextsForm::kTooLongRemark : std::string_view();
    counter.Show(QString::fromStdString(SmsTextsForm::LengthText(stored)),
                 QString::fromUtf8(remark.data(), static_cast<qsizetype>(remark.size())));
    // Taken fresh from the dialog, so a counter turns back from red once its text fits again.
    QPalette palette = dialog.palette();
    if (tooLong) {
        palette.setColor(QPalette::WindowText, Qt::red);
    }
    counter.label()->setPalette(palette);
}

}  // namespace

void AddGeneralSettingsControls(CEditorDialog& dialog) {
    GeneralSettingsForm::LimitTexts(dialog);
    for (int id : GeneralSettingsForm::kOperatorButtons) {
        // value() throws std::bad_optional_access for a listed button that has no number.
        const std::string_view number = GeneralSettingsForm::OperatorSmscNumber(id).value();
        const QString text = QString::fromUtf8(number.data(), number.size());
        // A template without the button fails in RequireControl. With the dialog as context, the
        // connection ends when the dialog is destroyed.
        QObject::connect(ui::RequireControl<QPushButton>(&dialog, id), &QPushButton::clicked,
                         &dialog, [&dialog, text] { dialog.SetEditText(general_id::kSmsc, text); });
    }
}

void AddSmsTextsControls(CEditorDialog& dialog) {
    // The width is 232 + 24 + 4 = 260 dialog units in pixels; the built height is kept.
    dialog.setFixedSize(dialog.units().ToPixelsX(kLengthColumnX + kLengthColumnWidth + 4),
                        dialog.height());
    for (const ControlTemplate& control : SmsTextsTemplate().controls) {
        if (!IsSmsText(control.id)) {
            continue;
        }
        // Edit throws std::logic_error when the form does not bind this text.
        QLineEdit* edit = dialog.Edit(control.id);
        auto* label = new QLabel(&dialog);
        label->setObjectName(SmsLengthLabelName(control.id));
        label->setGeometry(
            dialog.units().ToPixels(kLengthColumnX, control.y + 2, kLengthColumnWidth, 8));
        const ui::ValueLabel counter(
            label, QString::fromStdString(control.accessibleName) + QStringLiteral(", długość"));
        // With the label as context, the connection ends with the label; the counter is copied
        // into the handler.
        QObject::connect(
            edit, &QLineEdit::textChanged, label,
            [&dialog, counter](const QString& text) { ShowLength(dialog, counter, text); });
        ShowLength(dialog, counter, edit->text());
    }

    QObject::connect(ui::RequireControl<QPushButton>(&dialog, sms_id::kCodesList),
                     &QPushButton::clicked, &dialog, [&dialog] {
                         CSmsCodesDialog list(&dialog);
                         list.exec();
                     });
}

QString SmsLengthLabelName(int editId) {
    return QStringLiteral("length_%1").arg(editId);
}

}  // namespace telikon
