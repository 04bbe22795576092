#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "OperationEvents.h"

namespace telikon::cli {

// A module operation as a terminal shows it: the log on `out` (CR LF written as LF, one line per
// log line), alerts on `err` one a line, and on a terminal a progress bar on `err`. The bar is
// wiped before any text is written and drawn again only at the start of a line, so it never
// mixes with the log.
//
// The log may carry a module's own bytes (its version reply): control characters other than
// line ends are written as \xNN, so a device cannot send escape sequences to the user's
// terminal.
class TerminalEvents final : public OperationEvents {
  public:
    // `outIsTerminal`: `out` is a screen, so lines cut by an alert are ended first.
    // `showBar`: draw the progress bar on `err`.
    TerminalEvents(std::ostream& out, std::ostream& err, bool outIsTerminal, bool showBar);
    ~TerminalEvents() override { Finish(); }

    TerminalEvents(const TerminalEvents&) = delete;
    TerminalEvents& operator=(const TerminalEvents&) = delete;

    void LogStarted(LogStart) override {}
    void LogText(std::string_view text) override;
    void Alert(std::string_view text) override;
    void Progress(int done, int total) override;

    // Takes the bar off the screen and, on a screen, ends the log's last line.
    void Finish();

  private:
    void DrawBar();
    void WipeBar();

    std::ostream& out_;
    std::ostream& err_;
    const bool outIsTerminal_;
    const bool showBar_;
    bool barShown_ = false;
    bool atLineStart_ = true;
    int percent_ = -1;
};

// `utf8` with control characters other than line ends (C0, DEL and the C1 range) as \xNN; a
// CR counts as a line end only before an LF.
std::string EscapeControlCharacters(std::string_view utf8);

}  // namespace telikon::cli
