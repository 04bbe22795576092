#pragma once

#include <windows.h>

#include <memory>
#include <string>

namespace telikon::win32 {

class StationDialog;

// The station window "Stanowisko programowania TELIKON": a modeless dialog over the station
// window logic. The message loop that serves it passes its messages through DialogMessage, so
// that Tab, Enter and Escape work there.
class StationWindow {
  public:
    // Makes and shows the window with `jobFile` (none when empty) opened. `endsProgram`: it is
    // the program's window and its end ends the thread's message loop. Throws
    // std::runtime_error when Windows cannot make it.
    StationWindow(HINSTANCE instance, const std::string& jobFile, bool endsProgram, int show);
    // A run still going is cut off and waited for.
    ~StationWindow();
    StationWindow(const StationWindow&) = delete;
    StationWindow& operator=(const StationWindow&) = delete;

    // The window, or null once it has closed.
    HWND Handle() const;
    // A run goes: the window may not simply be taken away.
    bool Running() const;
    // True when `message` was the window's keyboard input, handled.
    bool DialogMessage(MSG& message);

  private:
    std::unique_ptr<StationDialog> dialog_;
};

// The station window as the program's only window (`telikon-console.exe --station [JOB.tkj]`):
// runs its message loop until it closes; the process's exit code.
int RunStationWindow(HINSTANCE instance, const std::string& jobFile, int show);

}  // namespace telikon::win32
