// The window's file commands and the view's dialogs and boxes they use.

#include "CConsoleDialog.h"
#include "FileDialogs.h"
#include "MessageBox.h"
#include "PaneText.h"

namespace telikon {

void CConsoleDialog::OpenFile() {
    logic_.OpenFile();
}

void CConsoleDialog::SaveFile() {
    logic_.SaveFile();
}

std::optional<std::string> CConsoleDialog::AskConfigFileName(ConfigFileDialog kind) {
    const std::optional<QString> path = ui::AskConfigFileName(
        this, kind == ConfigFileDialog::Open ? ui::FileDialogKind::Open : ui::FileDialogKind::Save);
    if (!path) {
        return std::nullopt;
    }
    return ToUtf8(*path);
}

void CConsoleDialog::ShowMessage(std::string_view text) {
    ui::ShowMessageBox(this, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace telikon
