/*
 * Sets up the SMS texts editor. The window is widened for a column of length labels, and each SMS
 * text edit gets a label that follows its text. The codes list button opens the variable codes
 * modally. The form methods pass to SmsTextsForm.
 */
#include "CSmsTextsDialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "CSmsCodesDialog.h"
#include "Templates.h"

namespace telikon {

namespace {
// Room on the right for the length labels, in dialog units.
constexpr int kLengthColumnX = 232;
constexpr int kLengthColumnWidth = 24;
}  // namespace

CSmsTextsDialog::CSmsTextsDialog(ConfigImage& image, QWidget* parent)
    : CEditorDialog(SmsTextsTemplate(), image, parent) {
    const DialogTemplate& dialogTemplate = SmsTextsTemplate();
    // The width is 232 + 24 + 4 = 260 dialog units converted to pixels; the height stays as built.
    setFixedSize(units().ToPixelsX(kLengthColumnX + kLengthColumnWidth + 4), height());

    for (const ControlTemplate& control : dialogTemplate.controls) {
        const bool isText =
            std::any_of(SmsTextsForm::kFields.begin(), SmsTextsForm::kFields.end(),
                        [&](const SmsTextField& f) { return f.controlId == control.id; });
        // Only controls listed in kFields that resolve as a line edit get a label.
        auto* edit = isText ? ui::Control<QLineEdit>(this, control.id) : nullptr;
        if (edit == nullptr) {
            continue;
        }
        // The dialog, as the label's parent, owns it.
        auto* label = new QLabel(this);
        label->setObjectName(LengthLabelName(control.id));
        label->setAccessibleName(QString::fromStdString(control.accessibleName) +
                                 QStringLiteral(", długość"));
        // Placed 2 units below the edit's top and 8 units high, in the right-hand column.
        label->setGeometry(units().ToPixels(kLengthColumnX, control.y + 2, kLengthColumnWidth, 8));
        lengths_[control.id] = label;
        const int id = control.id;
        connect(edit, &QLineEdit::textChanged, this,
                [this, id](const QString& text) { UpdateLength(id, text); });
        // Filled once now, since textChanged only follows later changes.
        UpdateLength(id, edit->text());
    }

    if (auto* codes = ui::Control<QPushButton>(this, sms_id::kCodesList)) {
        connect(codes, &QPushButton::clicked, this, [this] {
            CSmsCodesDialog list(this);
            list.exec();
        });
    }
}

QString CSmsTextsDialog::LengthLabelName(int editId) {
    return QStringLiteral("length_%1").arg(editId);
}

void CSmsTextsDialog::UpdateLength(int editId, const QString& text) {
    QLabel* label = lengths_.at(editId);
    // Shown as stored length over kMaxStoredBytes, both from SmsTextsForm.
    const std::size_t stored = SmsTextsForm::StoredLength(text.toStdString());
    label->setText(QStringLiteral("%1/%2").arg(stored).arg(SmsTextsForm::kMaxStoredBytes));
    // Starting from the dialog's palette each time turns the label back from red once the text
    // fits again.
    QPalette palette = this->palette();
    if (stored > SmsTextsForm::kMaxStoredBytes) {
        palette.setColor(QPalette::WindowText, Qt::red);
    }
    label->setPalette(palette);
}

ControlValues CSmsTextsDialog::LoadForm(const ConfigImage& image) {
    form_.Load(image);
    return form_.Show();
}

std::optional<ExchangeFailure> CSmsTextsDialog::TakeForm(const ControlValues& values) {
    return form_.Take(values);
}

void CSmsTextsDialog::StoreForm(ConfigImage& image) {
    form_.Store(image);
}

}  // namespace telikon
