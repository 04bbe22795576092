/*
 * Implements the common editor dialog. The constructor builds the controls from the template and
 * resolves the ones the form binds into maps by id. Each non-spontaneous show loads the form from
 * the image into those controls. OK captures every bound control and lets the form take the
 * values; it then either reports the failure or stores into the image and closes. Length limits
 * are kept per edit and widen to fit longer text set by the program.
 */
#include "CEditorDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>
#include <stdexcept>

#include "MessageBox.h"

namespace telikon {

namespace {

// Looks up a bound control; a miss throws std::logic_error naming the dialog title, the control
// class and the id, so a wrong id shows at once.
template <class T>
T* Bound(const std::map<int, T*>& controls, int id, const QWidget* dialog) {
    const auto it = controls.find(id);
    if (it == controls.end()) {
        throw std::logic_error(QStringLiteral("\"%1\": the form binds no %2 with id %3")
                                   .arg(dialog->windowTitle())
                                   .arg(QLatin1String(T::staticMetaObject.className()))
                                   .arg(id)
                                   .toStdString());
    }
    return it->second;
}

}  // namespace

CEditorDialog::CEditorDialog(const DialogTemplate& dialogTemplate, std::unique_ptr<EditorForm> form,
                             ConfigImage& image, QWidget* parent)
    : QDialog(parent),
      image_(image),
      form_(std::move(form)),
      units_(ui::BuildDialog(dialogTemplate, this)) {
    // units_ is initialised above by building the template, so every control the form binds
    // already exists when it is resolved here.
    const ControlValues bound = form_->Bound();
    for (const auto& [id, unused] : bound.texts) {
        edits_[id] = ui::RequireControl<QLineEdit>(this, id);
    }
    for (const auto& [id, unused] : bound.checks) {
        boxes_[id] = ui::RequireControl<QCheckBox>(this, id);
    }
    for (const ControlTemplate& control : dialogTemplate.controls) {
        // Check boxes marked for left text are laid out right to left, which puts their text
        // before the box.
        if (control.style & style::kLeftText) {
            ui::RequireControl<QCheckBox>(this, control.id)->setLayoutDirection(Qt::RightToLeft);
        }
    }
    connect(ui::RequireControl<QPushButton>(this, kIdOk), &QPushButton::clicked, this,
            &CEditorDialog::accept);
    connect(ui::RequireControl<QPushButton>(this, kIdCancel), &QPushButton::clicked, this,
            &CEditorDialog::reject);
}

CEditorDialog::~CEditorDialog() = default;

QLineEdit* CEditorDialog::Edit(int id) const {
    return Bound(edits_, id, this);
}

QCheckBox* CEditorDialog::Box(int id) const {
    return Bound(boxes_, id, this);
}

void CEditorDialog::LimitText(int editId, int maxLength) {
    QLineEdit* edit = Edit(editId);
    limits_[editId] = maxLength;
    // textEdited fires only on the user's edits, so the limit is refitted as the user shortens a
    // long text.
    connect(edit, &QLineEdit::textEdited, this, [this, editId] { FitLimit(editId); });
    FitLimit(editId);
}

void CEditorDialog::FitLimit(int editId) {
    QLineEdit* edit = edits_.at(editId);
    // The limit never drops below the current length. With a limit of 4 and a program-set text of
    // 6 characters, maxLength is 6; deleting one leaves 5, so the text can only shrink until the
    // limit of 4 holds again.
    edit->setMaxLength(std::max<int>(limits_.at(editId), static_cast<int>(edit->text().size())));
}

void CEditorDialog::SetEditText(int editId, const QString& text) {
    QLineEdit* edit = Edit(editId);
    if (const auto limit = limits_.find(editId); limit != limits_.end()) {
        // Widened before setText, since QLineEdit cuts text longer than its maxLength.
        edit->setMaxLength(std::max<int>(limit->second, static_cast<int>(text.size())));
    }
    edit->setText(text);
}

void CEditorDialog::showEvent(QShowEvent* event) {
    // Every opening shows the image as it is now; a window restored by the system is not one.
    if (!event->spontaneous()) {
        ShowValues(form_->Load(image_));
    }
    QDialog::showEvent(event);
}

void CEditorDialog::ShowValues(const ControlValues& values) {
    for (const auto& [id, text] : values.texts) {
        SetEditText(id, QString::fromStdString(text));
    }
    for (const auto& [id, ticked] : values.checks) {
        Box(id)->setChecked(ticked);
    }
}

ControlValues CEditorDialog::CaptureValues() const {
    ControlValues values;
    for (const auto& [id, edit] : edits_) {
        values.texts[id] = edit->text().toStdString();
    }
    for (const auto& [id, box] : boxes_) {
        values.checks[id] = box->isChecked();
    }
    return values;
}

void CEditorDialog::ShowFailure(const ExchangeFailure& failure) {
    ui::ShowMessageBox(this, QString::fromStdString(failure.message));
    // A failing edit gets the focus with its text selected, and a check box only gets the focus.
    // Any other id leaves just the message.
    if (const auto edit = edits_.find(failure.controlId); edit != edits_.end()) {
        edit->second->setFocus(Qt::OtherFocusReason);
        edit->second->selectAll();
    } else if (const auto box = boxes_.find(failure.controlId); box != boxes_.end()) {
        box->second->setFocus(Qt::OtherFocusReason);
    }
}

void CEditorDialog::accept() {
    // A failure keeps the dialog open and the image untouched; the form stores only values it has
    // taken.
    if (auto failure = form_->Take(CaptureValues())) {
        ShowFailure(*failure);
        return;
    }
    form_->Store(image_);
    QDialog::accept();
}

}  // namespace telikon
