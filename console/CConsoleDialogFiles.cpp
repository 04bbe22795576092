// The window's file commands: the start-up load, Open and Save.

#include <QFile>
#include <QFileInfo>
#include <filesystem>

#include "CConsoleDialog.h"
#include "ConfigFile.h"
#include "FileDialogs.h"
#include "MessageBox.h"
#include "PaneText.h"

namespace telikon {

namespace {

// The path handed to the file routines. On Windows the chosen path is put in capitals, as the
// console always did there; a case-sensitive file system would take that for another file.
std::filesystem::path FileSystemPath(const QString& chosenPath) {
#ifdef Q_OS_WIN
    return std::filesystem::path(chosenPath.toUpper().toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(chosenPath).toStdString());
#endif
}

}  // namespace

void CConsoleDialog::StartupLoad() {
    const std::string name = StartupFileName(argumentText_);
    // The line is logged for every file that could be opened, a rejected one too: the start-up
    // load reports which file it looked at, and a rejected file leaves the all-zero
    // configuration the program starts with.
    if (ReadConfigFile(std::filesystem::path(name), image_).code() != ReadResult::NotOpened) {
        log_.SetLogString("Ustawienia odczytane z pliku:\r\n" + name + "\r\n");
    }
}

void CConsoleDialog::OpenFile() {
    if (IsBusy())
        return;
    Capture();
    if (const std::optional<QString> path = ui::AskConfigFileName(this, ui::FileDialogKind::Open)) {
        const QString fileName = QFileInfo(*path).fileName();
        switch (ReadConfigFile(FileSystemPath(*path), image_).code()) {
            case ReadResult::Accepted:
                log_.SetLogString("Otwarto konfigurację z pliku: " + ToUtf8(fileName) + "\r\n");
                break;
            case ReadResult::Rejected:
                // The image in memory is kept; only the box tells of the damaged file.
                ui::ShowMessageBox(this, QStringLiteral("Niewłaściwy format pliku !"));
                break;
            case ReadResult::NotOpened:
                break;
        }
    }
    Show();
}

void CConsoleDialog::SaveFile() {
    if (IsBusy())
        return;
    const std::optional<QString> path = ui::AskConfigFileName(this, ui::FileDialogKind::Save);
    if (!path)
        return;
    const QString fileName = QFileInfo(*path).fileName();
    if (!WriteConfigFile(FileSystemPath(*path), image_).ok()) {
        ui::ShowMessageBox(this, QStringLiteral("Nie można zapisać pliku !"));
        return;
    }
    log_.AppendToLogString("Zapisano konfigurację do pliku: " + ToUtf8(fileName) + "\r\n");
    Show();
}

}  // namespace telikon
