/*
 * Drives a separate console program from outside, through window messages and process calls. It
 * starts the program, finds its main window and the dialogs that window owns, reads control texts,
 * check states and tooltips, posts clicks and menu commands, and measures the program's answer
 * time, CPU time and memory. Most waits are built on the polling loop in WaitFor, and window
 * searches on TopLevelWindows. ConsoleProcess keeps the process handles from Start and the main
 * window that WaitForWindow finds; OwnedDialog, TooltipText and Close use that window, so
 * WaitForWindow has to succeed first. Messages that need an answer are sent with the kAnswerMs
 * timeout and SMTO_ABORTIFHUNG, so a hung program cannot stall the driver.
 */
#include "ConsoleDriver.h"

#include <commctrl.h>
#include <psapi.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "Templates.h"
#include "Utf8Path.h"
#include "Win32Text.h"
#include "WindowPicture.h"

namespace telikon::win32::driver {

namespace {

// Reads at most 63 characters of the class name. A failed call leaves the zero-filled buffer
// unchanged, so the result is an empty string.
std::wstring ClassOf(HWND window) {
    std::array<wchar_t, 64> name{};
    GetClassNameW(window, name.data(), static_cast<int>(name.size()));
    return name.data();
}

// Only the owning process id is kept; the thread id the call returns is dropped.
DWORD ProcessOf(HWND window) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner;
}

// The top-level windows of process `id` for which `match` holds.
std::vector<HWND> TopLevelWindows(DWORD id, const std::function<bool(HWND)>& match) {
    // Search carries the criteria and the result through EnumWindows' single LPARAM. match is held
    // by pointer because the callback is a captureless lambda, which converts to a plain function
    // pointer and so cannot capture.
    struct Search {
        DWORD id;
        const std::function<bool(HWND)>* match;
        std::vector<HWND> found;
    } search{id, &match, {}};
    // EnumWindows visits top-level windows only. The callback always returns TRUE, so the
    // enumeration runs to the end and collects every window whose process is id and for which
    // match holds, in the order EnumWindows gives them.
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (ProcessOf(window) == s->id && (*s->match)(window)) {
                s->found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// FILETIME counts 100-nanosecond units, so dividing the 64-bit count by 1e7 gives seconds:
// 25,000,000 units are 2.5 s.
double Seconds(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<double>(value.QuadPart) / 1e7;
}

}  // namespace

// Sets the variable in this process's own environment. Start passes a null environment to
// CreateProcessW, so every child started after this call inherits the variable.
void RecordOpenedDocuments(const std::filesystem::path& record) {
    SetEnvironmentVariableW(L"TELIKON_OPENED_DOCUMENTS", record.wstring().c_str());
}

bool WaitForOpened(const std::filesystem::path& record, const std::filesystem::path& page,
                   DWORD limitMs) {
    // The whole record is reread on each poll because the program may append a line at any time. A
    // record that does not exist yet leaves the stream failed, and the poll returns false.
    return WaitFor(limitMs, [&] {
        std::ifstream lines(record, std::ios::binary);
        std::error_code error;
        for (std::string line; std::getline(lines, line);) {
            // equivalent compares the files themselves, so a line that spells the path differently
            // still matches. The error_code overload turns a line that names no existing file into
            // "no match" instead of an exception.
            if (std::filesystem::equivalent(PathFromUtf8(line), page, error)) {
                return true;
            }
        }
        return false;
    });
}

bool WaitFor(DWORD limitMs, const std::function<bool()>& ready, DWORD pollMs) {
    // end is fixed once, so the limit covers the time spent in ready as well as in the sleeps.
    // ready is tried before the deadline check, so it runs at least once even when limitMs is 0.
    // With a 250 ms limit and 100 ms polls, it is tried at about 0, 100, 200 and 300 ms and then
    // gives up.
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        if (ready()) {
            return true;
        }
        if (GetTickCount64() >= end) {
            return false;
        }
        Sleep(pollMs);
    }
}

std::optional<double> AnswerMs(HWND window) {
    const auto start = std::chrono::steady_clock::now();
    DWORD_PTR result = 0;
    // WM_NULL does nothing, so the time until the send returns is how long the window's thread
    // takes to reach its message queue. A zero return means the window timed out after kAnswerMs
    // or was judged hung.
    if (SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result) == 0) {
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

std::wstring ControlText(HWND control) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs,
                             &length)) {
        return {};
    }
    // The length comes from a first send; the buffer is one wider for the terminating null that
    // WM_GETTEXT writes. If either send fails, the result is an empty string, the same as for an
    // empty control.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(),
                             reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG, kAnswerMs,
                             &copied)) {
        return {};
    }
    // copied is the character count without the null, and it is capped by the buffer size given to
    // WM_GETTEXT.
    text.resize(copied);
    return text;
}

bool IsChecked(HWND button) {
    DWORD_PTR state = 0;
    // False when the send fails as well as when the box is unchecked or indeterminate.
    return SendMessageTimeoutW(button, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &state) &&
           state == BST_CHECKED;
}

void Click(HWND button) {
    PostMessageW(button, BM_CLICK, 0, 0);
}

void MenuCommand(HWND window, int command) {
    // A high word of 0 in wParam marks the command as coming from a menu, and lParam 0 means no
    // control sent it.
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

std::wstring StaticTexts(HWND dialog) {
    std::wstring texts;
    // Walks only the direct children, in sibling order. The class is compared case-insensitively,
    // and a static with no text adds nothing.
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiW(ClassOf(child).c_str(), L"Static") != 0) {
            continue;
        }
        const std::wstring text = ControlText(child);
        if (!text.empty()) {
            texts += text + L"\n";
        }
    }
    return texts;
}

void SavePicture(HWND window, const std::wstring& folder, const char* name) {
    // Returns without a word when anything is missing, so callers pass the picture folder as it
    // is, and a run without one saves nothing.
    if (folder.empty() || window == nullptr || name == nullptr) {
        return;
    }
    Sleep(500);  // painted, caret and all
    const std::string path =
        (std::filesystem::path(folder) / (std::string(name) + ".bmp")).string();
    // A failed save is only noted. It never fails a scenario.
    if (!SaveWindowPicture(window, path)) {
        std::printf("note    picture %s not saved\n", path.c_str());
    }
}

std::string DescribeChildren(HWND window) {
    std::string children;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        // Each entry is the class, "#" and the control id, followed by a space, so a non-empty
        // result ends in a space.
        children += Utf8FromWide(ClassOf(child)) + "#" + std::to_string(GetDlgCtrlID(child)) + " ";
    }
    return children;
}

ConsoleProcess::~ConsoleProcess() {
    // An object that was never started holds null handles and has nothing to release.
    if (process_.hProcess == nullptr) {
        return;
    }
    // A program that is still running is ended with status 1, so a failed scenario leaves no
    // process behind. Both handles from CreateProcessW are then closed.
    if (Running()) {
        TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

bool ConsoleProcess::Start(const std::wstring& program, const std::wstring& arguments,
                           const std::wstring& folder) {
    // The program path is quoted so that a path with spaces stays one argument. The arguments are
    // appended as given; the caller quotes them where needed.
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) {
        commandLine += L" " + arguments;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // Taken just before CreateProcessW, so StartTick measures from the start request, including
    // the time the process takes to start.
    startTick_ = GetTickCount64();
    return CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.c_str(), &startup, &process_) != 0;
}

bool ConsoleProcess::WaitForWindow(DWORD limitMs, const std::string& captionText) {
    const std::wstring caption =
        WideFromUtf8(captionText.empty() ? ConsoleDialogTemplate().caption : captionText);
    return WaitFor(
        limitMs,
        [&] {
            const std::vector<HWND> found = TopLevelWindows(process_.dwProcessId, [&](HWND window) {
                return IsWindowVisible(window) && ControlText(window) == caption;
            });
            // Every poll overwrites window_, so after a false return window_ is null. Polls run
            // every 10 ms, far more often than WaitFor's default.
            window_ = found.empty() ? nullptr : found.front();
            return window_ != nullptr;
        },
        10);
}

bool ConsoleProcess::Running() const {
    // A zero-timeout wait: WAIT_TIMEOUT means the process handle is not yet signalled, that is,
    // the program is still running. A failed wait counts as not running.
    return process_.hProcess != nullptr &&
           WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT;
}

HWND ConsoleProcess::OwnedDialog(HWND owner) const {
    if (owner == nullptr) {
        owner = window_;
    }
    const std::vector<HWND> found = TopLevelWindows(process_.dwProcessId, [&](HWND window) {
        // #32770 is the system's dialog class. Message boxes and the common file dialogs use it,
        // as well as the program's own dialog boxes. Only the first match in enumeration order is
        // returned.
        return IsWindowVisible(window) && GetWindow(window, GW_OWNER) == owner &&
               ClassOf(window) == L"#32770";
    });
    return found.empty() ? nullptr : found.front();
}

bool ConsoleProcess::CancelDialogs() const {
    // Only dialogs owned by the main window are found. Each round posts IDCANCEL to one dialog and
    // waits up to 5 s for it to go. The wait's result is ignored; the next round or the final
    // check decides.
    for (int round = 0; round < 3; ++round) {
        const HWND dialog = OwnedDialog();
        if (dialog == nullptr) {
            return true;
        }
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        WaitFor(5000, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
    }
    return OwnedDialog() == nullptr;
}

std::wstring ConsoleProcess::TooltipText(HWND tool) const {
    // The tooltip window is found by its class among the program's top-level windows, and the
    // first one found is used.
    const std::vector<HWND> tips = TopLevelWindows(process_.dwProcessId, [](HWND window) {
        return lstrcmpiW(ClassOf(window).c_str(), TOOLTIPS_CLASSW) == 0;
    });
    if (tips.empty()) {
        return {};
    }
    // The tooltip writes the text into the asker's buffer: it has to be in the program's memory.
    constexpr std::size_t kChars = 1024;
    // TTM_GETTEXTW takes a TTTOOLINFOW pointer and writes through its lpszText, so both must be
    // addresses in the program. One block there holds the struct, followed by kChars wide
    // characters.
    const std::size_t size = sizeof(TTTOOLINFOW) + kChars * sizeof(wchar_t);
    auto* remote = static_cast<char*>(
        VirtualAllocEx(process_.hProcess, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    if (remote == nullptr) {
        return {};
    }
    TTTOOLINFOW info{};
    info.cbSize = sizeof info;
    // TTF_IDISHWND makes uId the tool's window handle, with the main window as hwnd.
    info.uFlags = TTF_IDISHWND;
    info.hwnd = window_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = reinterpret_cast<wchar_t*>(remote + sizeof info);
    std::wstring text(kChars, L'\0');
    DWORD_PTR result = 0;
    // The zeroed text buffer is copied over first, so the text read back ends at a null even if
    // the tooltip writes nothing. The && chain stops at the first step that fails, and the remote
    // block is freed whichever way it ended.
    const bool read =
        WriteProcessMemory(process_.hProcess, remote, &info, sizeof info, nullptr) &&
        WriteProcessMemory(process_.hProcess, remote + sizeof info, text.data(),
                           kChars * sizeof(wchar_t), nullptr) &&
        SendMessageTimeoutW(tips.front(), TTM_GETTEXTW, kChars, reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, kAnswerMs, &result) &&
        ReadProcessMemory(process_.hProcess, remote + sizeof info, text.data(),
                          kChars * sizeof(wchar_t), nullptr);
    VirtualFreeEx(process_.hProcess, remote, 0, MEM_RELEASE);
    if (!read) {
        return {};
    }
    text.resize(text.find(L'\0'));
    return text;
}

double ConsoleProcess::CpuSeconds() const {
    FILETIME created;
    FILETIME ended;
    FILETIME kernel{};
    FILETIME user{};
    // Kernel plus user time since the process started, so callers take differences. The result is
    // 0 when the times cannot be read.
    if (!GetProcessTimes(process_.hProcess, &created, &ended, &kernel, &user)) {
        return 0;
    }
    return Seconds(kernel) + Seconds(user);
}

std::size_t ConsoleProcess::WorkingSet() const {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    // A working set of zero is treated like a failed call and falls back to the Linux figure.
    if (GetProcessMemoryInfo(process_.hProcess, &counters, sizeof counters) &&
        counters.WorkingSetSize != 0) {
        return counters.WorkingSetSize;
    }
    return ResidentUnderWine();
}

// Wine tells no other process's working set; its Linux process's resident set is the same
// figure. Wine shows the Linux file system as drive Z:, /proc included.
std::size_t ConsoleProcess::ResidentUnderWine() const try {
    std::error_code error;
    // Scans the numeric /proc entries, one per Linux process, and takes the first whose command
    // line contains the program's file name. If two consoles are running, which one is measured
    // depends on directory order.
    for (const auto& entry : std::filesystem::directory_iterator(L"Z:\\proc", error)) {
        const std::wstring name = entry.path().filename().wstring();
        if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) {
            continue;
        }
        std::ifstream commandLine(entry.path() / L"cmdline", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(commandLine)),
                               std::istreambuf_iterator<char>());
        if (text.find("telikon-console.exe") == std::string::npos) {
            continue;
        }
        std::ifstream status(entry.path() / L"status");
        for (std::string line; std::getline(status, line);) {
            // VmRSS is given in kB. The line "VmRSS:   12345 kB" gives 12345 * 1024 = 12,641,280
            // bytes; stoull skips the spaces and stops before " kB". A failed parse throws and
            // lands in the catch below, which returns 0.
            if (line.rfind("VmRSS:", 0) == 0) {
                return static_cast<std::size_t>(std::stoull(line.substr(6))) * 1024;
            }
        }
    }
    return 0;
} catch (const std::exception&) {
    return 0;
}

std::optional<DWORD> ConsoleProcess::Close(DWORD limitMs) {
    // Posts WM_CLOSE, as the close box would, and then waits on the process handle, not the
    // window, so the result covers the whole shutdown.
    PostMessageW(window_, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process_.hProcess, limitMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    // Starts at 1, so a failed GetExitCodeProcess reports a non-zero status.
    DWORD code = 1;
    GetExitCodeProcess(process_.hProcess, &code);
    return code;
}

}  // namespace telikon::win32::driver
