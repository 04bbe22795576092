#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QLineEdit;

namespace telikon {

// "Hasło do dziennika": a shared journal's password asked under the station window's question,
// built from PasswordDialogTemplate. The edit shows no character typed, and its label's mnemonic
// and accessible name lead a screen reader to it.
class CPasswordDialog : public QDialog {
    Q_OBJECT

  public:
    CPasswordDialog(QWidget* parent, const QString& prompt);
    ~CPasswordDialog() override;

    QString Password() const;

  private:
    QLineEdit* edit_ = nullptr;
};

namespace ui {
// The dialog, modal to `parent`: the password, or nothing for Anuluj.
std::optional<QString> AskPassword(QWidget* parent, const QString& prompt);
}  // namespace ui

}  // namespace telikon
