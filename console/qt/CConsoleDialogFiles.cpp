// The window's file commands and the view's dialogs and boxes they use.

#include <QDesktopServices>
#include <QUrl>

#include "CConsoleDialog.h"
#include "FileDialogs.h"
#include "MessageBox.h"
#include "PaneText.h"
#include "StationDialogs.h"

namespace telikon {

void CConsoleDialog::OpenFile() {
    // The logic runs the whole command and asks for a file name through AskConfigFileName.
    logic_.OpenFile();
}

void CConsoleDialog::SaveFile() {
    logic_.SaveFile();
}

std::optional<std::string> CConsoleDialog::AskConfigFileName(ConfigFileDialog kind) {
    // Maps the logic's dialog kind onto the ui dialog kind; a cancelled dialog gives nothing back.
    const std::optional<QString> path = ui::AskConfigFileName(
        this, kind == ConfigFileDialog::Open ? ui::FileDialogKind::Open : ui::FileDialogKind::Save);
    if (!path) {
        return std::nullopt;
    }
    // The path goes back to the logic as UTF-8 text.
    return ToUtf8(*path);
}

std::optional<std::string> CConsoleDialog::AskPageFileName(const std::string& suggested) {
    const std::optional<QString> path =
        ui::AskPageFileName(this, QString::fromStdString(suggested));
    if (!path) {
        return std::nullopt;
    }
    return ToUtf8(*path);
}

bool CConsoleDialog::OpenDocument(const std::string& path) {
    // Opens the file with the desktop's default application; false when that fails.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

void CConsoleDialog::ShowMessage(std::string_view text) {
    // The text is read as UTF-8 with its explicit length, so the view need not end in a null.
    ui::ShowMessageBox(this, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace telikon
