#pragma once

#include <string_view>

namespace telikon {

// The console log as the module operations see it: the window's log pane and its log string.
// Texts are UTF-8 and end their lines with "\r\n". The GUI, the command-line tool and the tests
// each plug in their own.
class ConsoleLog {
  public:
    virtual ~ConsoleLog() = default;

    // Selects the pane's whole text and replaces it with nothing.
    virtual void ClearLogPane() = 0;
    // Selects the pane's whole text, so that the next append replaces it.
    virtual void SelectAllLogPane() = 0;
    // Inserts text at the caret, replacing the selection.
    virtual void AppendToLogPane(std::string_view text) = 0;
    // Sets the window's log string to empty and shows it.
    virtual void EmptyLogString() = 0;
};

}  // namespace telikon
