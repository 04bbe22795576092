/*
 * Builds the password box from its template, puts the prompt in its label and connects OK and
 * Anuluj to accept and reject. AskPassword runs the box modally and returns the typed text only
 * when it was accepted.
 */
#include "CPasswordDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "DialogBuilder.h"
#include "StationIds.h"
#include "Templates.h"

namespace telikon {

CPasswordDialog::CPasswordDialog(QWidget* parent, const QString& prompt) : QDialog(parent) {
    // The template's controls must exist before the RequireControl lookups below.
    ui::BuildDialog(PasswordDialogTemplate(), this);
    ui::RequireControl<QLabel>(this, station_ids::kPasswordPrompt)->setText(prompt);
    edit_ = ui::RequireControl<QLineEdit>(this, station_ids::kPasswordEdit);
    connect(ui::RequireControl<QPushButton>(this, kIdOk), &QPushButton::clicked, this,
            &QDialog::accept);
    connect(ui::RequireControl<QPushButton>(this, kIdCancel), &QPushButton::clicked, this,
            &QDialog::reject);
    edit_->setFocus();
}

// The typed password leaves no copy in the widget once the box is gone.
CPasswordDialog::~CPasswordDialog() {
    edit_->clear();
}

QString CPasswordDialog::Password() const {
    return edit_->text();
}

std::optional<QString> ui::AskPassword(QWidget* parent, const QString& prompt) {
    CPasswordDialog dialog(parent, prompt);
    // Anything but OK, including the close box, gives nothing; OK with an empty edit gives an
    // empty text.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Read while the dialog still exists, before its destructor clears the edit.
    return dialog.Password();
}

}  // namespace telikon
