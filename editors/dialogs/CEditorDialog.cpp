#include "CEditorDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "MessageBox.h"

namespace telikon {

CEditorDialog::CEditorDialog(const DialogTemplate& dialogTemplate, ConfigImage& image,
                             QWidget* parent)
    : QDialog(parent), image_(image), units_(ui::BuildDialog(dialogTemplate, this)) {
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.style & style::kLeftText) {
            if (auto* box = ui::Control<QCheckBox>(this, control.id)) {
                box->setLayoutDirection(Qt::RightToLeft);
            }
        }
    }
    if (auto* ok = ui::Control<QPushButton>(this, kIdOk)) {
        connect(ok, &QPushButton::clicked, this, &CEditorDialog::accept);
    }
    if (auto* cancel = ui::Control<QPushButton>(this, kIdCancel)) {
        connect(cancel, &QPushButton::clicked, this, &CEditorDialog::reject);
    }
}

void CEditorDialog::LimitText(int editId, int maxLength) {
    auto* edit = ui::Control<QLineEdit>(this, editId);
    if (edit == nullptr) {
        return;
    }
    limits_[editId] = maxLength;
    connect(edit, &QLineEdit::textEdited, this, [this, editId] { FitLimit(editId); });
    FitLimit(editId);
}

void CEditorDialog::FitLimit(int editId) {
    auto* edit = ui::Control<QLineEdit>(this, editId);
    const auto limit = limits_.find(editId);
    if (edit != nullptr && limit != limits_.end()) {
        edit->setMaxLength(std::max<int>(limit->second, static_cast<int>(edit->text().size())));
    }
}

void CEditorDialog::SetEditText(int editId, const QString& text) {
    if (auto* edit = ui::Control<QLineEdit>(this, editId)) {
        if (limits_.count(editId)) {
            edit->setMaxLength(std::max<int>(limits_[editId], static_cast<int>(text.size())));
        }
        edit->setText(text);
    } else if (auto* multiLine = ui::Control<QPlainTextEdit>(this, editId)) {
        multiLine->setPlainText(text);
    }
}

void CEditorDialog::showEvent(QShowEvent* event) {
    // Every opening shows the image as it is now; a window restored by the system is not one.
    if (!event->spontaneous()) {
        ShowValues(LoadForm(image_));
    }
    QDialog::showEvent(event);
}

void CEditorDialog::ShowValues(const ControlValues& values) {
    bound_ = values;
    for (const auto& [id, text] : values.texts) {
        SetEditText(id, QString::fromStdString(text));
    }
    for (const auto& [id, ticked] : values.checks) {
        if (auto* box = ui::Control<QCheckBox>(this, id)) {
            box->setChecked(ticked);
        }
    }
}

ControlValues CEditorDialog::CaptureValues() const {
    ControlValues values;
    for (const auto& [id, unused] : bound_.texts) {
        if (auto* edit = ui::Control<QLineEdit>(this, id)) {
            values.texts[id] = edit->text().toStdString();
        } else if (auto* multiLine = ui::Control<QPlainTextEdit>(this, id)) {
            values.texts[id] = multiLine->toPlainText().toStdString();
        }
    }
    for (const auto& [id, unused] : bound_.checks) {
        if (auto* box = ui::Control<QCheckBox>(this, id)) {
            values.checks[id] = box->isChecked();
        }
    }
    return values;
}

void CEditorDialog::ShowFailure(const ExchangeFailure& failure) {
    ui::ShowMessageBox(this, QString::fromStdString(failure.message));
    QWidget* control = ui::FindControl(this, failure.controlId);
    if (control == nullptr) {
        return;
    }
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->selectAll();
    }
}

void CEditorDialog::accept() {
    if (auto failure = TakeForm(CaptureValues())) {
        ShowFailure(*failure);
        return;
    }
    StoreForm(image_);
    QDialog::accept();
}

}  // namespace telikon
