#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace telikon::ui {

// The title of every message box: the program file's name without its extension
// ("telikon-console").
QString ApplicationTitle();

// Shows `text` in an OK box with the exclamation icon, titled ApplicationTitle(), modal to
// `parent`, and returns when the user has dismissed it. Call on the GUI thread.
void ShowMessageBox(QWidget* parent, const QString& text);

// What ShowMessageBox does instead of showing a box. Tests install one that records the texts.
using MessageBoxHandler = std::function<void(QWidget* parent, const QString& text)>;

// Replaces the handler and returns the previous one; an empty handler restores the real boxes.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Installs a handler for the lifetime of this object and then puts the previous one back.
class ScopedMessageBoxHandler {
  public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler)
        : previous_(SetMessageBoxHandler(std::move(handler))) {}
    ~ScopedMessageBoxHandler() { SetMessageBoxHandler(std::move(previous_)); }
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

  private:
    MessageBoxHandler previous_;
};

}  // namespace telikon::ui
