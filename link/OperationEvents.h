#pragma once

#include <string_view>

namespace telikon {

// How a module operation's log begins in the window's pane. Either way a new log begins; the
// window keeps the old text in sight until the first line of a read or a version query comes.
enum class LogStart {
    Cleared,             // the pane is emptied at once (a send)
    ReplaceOnFirstText,  // the old text stays until the first text replaces it (read, version)
};

// What a running module operation reports, in the order it happens, on the thread that runs it.
// The texts are the program's own (UTF-8, lines ended by "\r\n", a text without one continued by
// the next), so that every front end shows the same log. The window, the command-line tool, the
// benchmark and the tests each present them in their own way.
class OperationEvents {
  public:
    virtual ~OperationEvents() = default;

    // A new log begins; called once, before any text.
    virtual void LogStarted(LogStart how) = 0;
    virtual void LogText(std::string_view text) = 0;
    // A message for the user that stops the operation until dismissed: returns only then.
    virtual void Alert(std::string_view text) = 0;
    // How far the operation has come in bytes on the line; `done` never exceeds `total`, and
    // `total` grows when a block is tried again.
    virtual void Progress(int /*done*/, int /*total*/) {}
};

}  // namespace telikon
