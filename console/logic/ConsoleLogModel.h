#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "OperationEvents.h"

namespace telikon {

// The console log of the main window: the text of the read-only log pane with its selection,
// and the log string bound to the pane. Texts are UTF-8 and end their lines with "\r\n".
//
// Capture copies the pane into the string; show copies the string into the pane, unless the
// string is short (at most kShowSkipLimit characters) and the pane already holds exactly it, in
// which case the pane, its caret and its selection stay as they are. Text appended straight to
// the pane is lost at the next show unless a capture comes first.
class ConsoleLogModel {
  public:
    static constexpr std::size_t kShowSkipLimit = 255;

    const std::string& LogString() const { return logString_; }
    const std::string& PaneText() const { return paneText_; }
    // The pane's selection as byte offsets into PaneText(); the caret stands at its end.
    std::size_t SelectionStart() const { return selectionStart_; }
    std::size_t SelectionEnd() const { return selectionEnd_; }

    void SetLogString(std::string text) { logString_ = std::move(text); }
    void AppendToLogString(std::string_view text) { logString_ += text; }

    // Pane to string.
    void Capture() { logString_ = paneText_; }
    // String to pane as described above. True when the pane was set (caret now at the start).
    bool Show();
    // String to pane in every case (a key sent to the window itself).
    void ForceShow();

    // Selects the pane's whole text and replaces it with nothing.
    void ClearPane();
    // Selects the pane's whole text, so that the next append replaces it.
    void SelectAllPane();
    // Inserts text at the caret, replacing the selection; the caret then follows the text.
    void AppendToPane(std::string_view text);

    // A module operation's log begins: a send empties the pane and the log string at once; a read
    // or a version query selects the pane's text, so that its first line replaces it.
    void StartOperationLog(LogStart how);

    // Characters, not bytes, of a UTF-8 text.
    static std::size_t CharacterCount(std::string_view utf8);

  private:
    std::string logString_;
    std::string paneText_;
    std::size_t selectionStart_ = 0;
    std::size_t selectionEnd_ = 0;
};

}  // namespace telikon
