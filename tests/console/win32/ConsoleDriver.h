#pragma once

// Works telikon-console.exe from another process as a user would, through window messages only:
// the program is the one a user starts, not a build of its parts.

#include <windows.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace telikon::win32::driver {

// A window that takes longer than this to answer a message does not answer.
constexpr DWORD kAnswerMs = 2000;
constexpr DWORD kStartMs = 60000;  // Wine's first start of a program is slow
constexpr DWORD kShowMs = 10000;   // a window's answer to a click

// A step of a scenario that did not hold.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline void Require(bool holds, const std::string& what) {
    if (!holds) {
        throw Failure(what);
    }
}

// Tries `ready` every `pollMs` until it holds or `limitMs` has gone by.
bool WaitFor(DWORD limitMs, const std::function<bool()>& ready, DWORD pollMs = 100);

// Asks the window WM_NULL: how long the answer took in ms, or nothing when none came in time.
std::optional<double> AnswerMs(HWND window);

std::wstring ControlText(HWND control);
bool IsChecked(HWND button);

// Posted, not sent: a click that opens a modal dialog would keep a sent message waiting.
void Click(HWND button);
void MenuCommand(HWND window, int command);

// The texts of a dialog's static controls, one a line: what a message box says.
std::wstring StaticTexts(HWND dialog);
// "Edit#1152 Button#1 ...": the children of a window, for a failure's message.
std::string DescribeChildren(HWND window);

// Every telikon-console.exe started from here on writes the paths of the pages it would open in
// the browser to `record`, one a line, and opens none (TELIKON_OPENED_DOCUMENTS).
void RecordOpenedDocuments(const std::filesystem::path& record);
// Waits until `record` names the file at `page` (which must exist by then).
bool WaitForOpened(const std::filesystem::path& record, const std::filesystem::path& page,
                   DWORD limitMs);

// Saves what `window` shows as <folder>/<name>.bmp once it has painted; nothing without a folder.
void SavePicture(HWND window, const std::wstring& folder, const char* name);

// A running telikon-console.exe and its main window.
class ConsoleProcess {
  public:
    ConsoleProcess() = default;
    ~ConsoleProcess();
    ConsoleProcess(const ConsoleProcess&) = delete;
    ConsoleProcess& operator=(const ConsoleProcess&) = delete;

    // Starts `program` with `arguments` in `folder`; false when it did not start.
    bool Start(const std::wstring& program, const std::wstring& arguments,
               const std::wstring& folder);
    // Waits for the visible main window, captioned `caption` (UTF-8; the console's when
    // empty); false when none came within `limitMs`.
    bool WaitForWindow(DWORD limitMs, const std::string& caption = {});

    HWND Window() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    HANDLE Process() const { return process_.hProcess; }
    ULONGLONG StartTick() const { return startTick_; }
    bool Running() const;

    // A visible dialog of the program that `owner` owns (a message box, a file dialog, the about
    // box, a settings editor), or null; the main window when `owner` is null.
    HWND OwnedDialog(HWND owner = nullptr) const;
    // Cancels every such dialog (what a failed step left open); true when none stays.
    bool CancelDialogs() const;
    // The text of the tooltip the program shows for `tool`, read from its memory.
    std::wstring TooltipText(HWND tool) const;
    // CPU time the program has used, in seconds.
    double CpuSeconds() const;
    // Its working set, in bytes (0 when unknown).
    std::size_t WorkingSet() const;

    // Closes the window as the close box does; the exit status, or nothing when it did not end
    // within `limitMs`.
    std::optional<DWORD> Close(DWORD limitMs);

  private:
    std::size_t ResidentUnderWine() const;

    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    ULONGLONG startTick_ = 0;
};

}  // namespace telikon::win32::driver
