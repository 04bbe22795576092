#include "FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace telikon::ui {

namespace {

FileDialogHandler& Handler() {
    static FileDialogHandler handler;
    return handler;
}

}  // namespace

QString ConfigFileFilter() {
    return QStringLiteral("Pliki konfiguracji (*.TKN)");
}

std::optional<QString> AskConfigFileName(QWidget* parent, FileDialogKind kind) {
    if (Handler()) {
        return Handler()(parent, kind);
    }

    QFileDialog dialog(parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(kind == FileDialogKind::Open ? QFileDialog::AcceptOpen
                                                      : QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(ConfigFileFilter());
    dialog.setDefaultSuffix(QStringLiteral("tkn"));
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    // Qt's own dialog matches the filter without regard to letter case, so "a.tkn" is listed
    // beside "B.TKN"; the desktop dialogs of some platforms would hide it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return std::nullopt;
    }
    return files.first();
}

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
    FileDialogHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

}  // namespace telikon::ui
