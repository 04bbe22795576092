#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace telikon::ui {

enum class FileDialogKind { Open, Save };

// The one filter entry of the configuration file dialogs.
QString ConfigFileFilter();  // "Pliki konfiguracji (*.TKN)"

// Asks for a configuration file with the open or save-as dialog, modal to `parent`, and returns
// the chosen full path, or nothing when the user cancelled. Both dialogs show the one filter,
// which matches .TKN and .tkn names alike, and add "tkn" to a name typed without an extension.
// The open dialog accepts a name that does not exist; the save dialog asks before replacing an
// existing file.
std::optional<QString> AskConfigFileName(QWidget* parent, FileDialogKind kind);

// What AskConfigFileName does instead of showing a dialog. Tests install one that answers.
using FileDialogHandler =
    std::function<std::optional<QString>(QWidget* parent, FileDialogKind kind)>;

// Replaces the handler and returns the previous one; an empty handler restores the real dialogs.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

class ScopedFileDialogHandler {
  public:
    explicit ScopedFileDialogHandler(FileDialogHandler handler)
        : previous_(SetFileDialogHandler(std::move(handler))) {}
    ~ScopedFileDialogHandler() { SetFileDialogHandler(std::move(previous_)); }
    ScopedFileDialogHandler(const ScopedFileDialogHandler&) = delete;
    ScopedFileDialogHandler& operator=(const ScopedFileDialogHandler&) = delete;

  private:
    FileDialogHandler previous_;
};

}  // namespace telikon::ui
