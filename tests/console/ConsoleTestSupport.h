#pragma once

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "CConsoleDialog.h"
#include "ConsoleIds.h"
#include "DialogBuilder.h"
#include "FileDialogs.h"
#include "MessageBox.h"

namespace console_test {

// Records every message box instead of showing it.
struct MessageBoxRecorder {
    QStringList texts;
    std::function<void(const QString&)> onShow;
    telikon::ui::ScopedMessageBoxHandler handler{[this](QWidget*, const QString& text) {
        texts << text;
        if (onShow) {
            onShow(text);
        }
    }};
};

// Answers the file dialogs with `answer` (nothing = the user cancels) and remembers the kind.
struct FileDialogAnswerer {
    std::optional<QString> answer;
    QList<telikon::ui::FileDialogKind> asked;
    telikon::ui::ScopedFileDialogHandler handler{
        [this](QWidget*, telikon::ui::FileDialogKind kind) {
            asked << kind;
            return answer;
        }};
};

// The text the pane widget shows, with the log's line ends.
inline std::string PaneWidgetText(const telikon::CConsoleDialog& dialog) {
    QString text = telikon::ui::Control<QPlainTextEdit>(&dialog, telikon::console_ids::kLogPane)
                       ->toPlainText();
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return text.toStdString();
}

// Runs `inspect` on the next modal dialog that opens, then closes it with reject().
inline void CloseNextModal(std::function<void(QDialog*)> inspect = {}, int attemptsLeft = 500) {
    QTimer::singleShot(5, [inspect = std::move(inspect), attemptsLeft]() mutable {
        auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (modal == nullptr) {
            if (attemptsLeft > 0) {
                CloseNextModal(std::move(inspect), attemptsLeft - 1);
            }
            return;
        }
        if (inspect) {
            inspect(modal);
        }
        modal->reject();
    });
}

}  // namespace console_test
