#pragma once

#include <string_view>

namespace telikon {

// How a module operation's log begins in the window's pane. Either way a new log begins; the
// window keeps the old text in sight until the first line of a read or a version query comes.
enum class LogStart {
    Cleared,             // the pane is emptied at once (a send)
    ReplaceOnFirstText,  // the old text stays until the first text replaces it (read, version)
};

// Where a running operation stands, as data: what its log tells a reader, for a front end that
// shows the state without reading the texts. Each block step of a send comes once per attempt.
struct OperationStep {
    enum class Kind {
        Connecting,     // opening the port and asking the module for its version
        WritingBlock,   // block `block`, attempt `attempt`, is being written and read back
        BlockVerified,  // it read back equal: the block is done
        BlockRetried,   // it did not; the same block is written again (attempt + 1 follows)
        Restarting,     // every block is verified; the restart frame is going out
        ReadingBlock,   // block `block` is being read
        BlockRead,      // block `block` has come
    };

    Kind kind = Kind::Connecting;
    int block = 0;    // 1..3 for the block steps, else 0
    int attempt = 0;  // 1..4 for the steps of a block write, else 0

    bool operator==(const OperationStep&) const = default;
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
    // The operation has come to `step`; reported beside the log texts, before the text that
    // tells the same.
    virtual void Step(const OperationStep& /*step*/) {}
};

}  // namespace telikon
