// Starts telikon-console.exe with a configuration file, as a user would, and checks from outside
// that it shows its menu and the whole log pane with the start-up log, stays open on Escape, asks
// the module on COM1 its version while still answering messages, and ends when its window is
// closed.
//
//   test_win32_console_smoke.exe <telikon-console.exe> <file.tkn>
//
// TELIKON_COM1 names the emulator's device. Every wait is bounded; the exit status says whether
// everything held.

#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "ConsoleIds.h"
#include "Templates.h"
#include "Win32Text.h"

namespace {

namespace ids = telikon::console_ids;

constexpr DWORD kPollMs = 100;
constexpr DWORD kAnswerMs = 2000;  // a window that takes longer to answer does not answer

bool Fail(const std::string& what) {
    std::fprintf(stderr, "telikon: console smoke test: %s\n", what.c_str());
    return false;
}

// Tries `ready` every poll until it holds or `limitMs` has gone by.
bool WaitFor(DWORD limitMs, const std::function<bool()>& ready) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    for (;;) {
        if (ready())
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(kPollMs);
    }
}

// Asks the window a message and waits for the answer: false when it does not answer in time.
bool Answers(HWND window) {
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0;
}

std::wstring PaneText(HWND window) {
    HWND pane = GetDlgItem(window, ids::kLogPane);
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(pane, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &length))
        return {};
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(pane, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, kAnswerMs, &copied))
        return {};
    text.resize(copied);
    return text;
}

struct Console {
    PROCESS_INFORMATION process{};
    HWND window = nullptr;

    ~Console() {
        if (process.hProcess == nullptr)
            return;
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process.hProcess, 1);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
};

BOOL CALLBACK FindOwnWindow(HWND window, LPARAM found) {
    auto* console = reinterpret_cast<Console*>(found);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    static const std::wstring caption =
        telikon::win32::WideFromUtf8(telikon::ConsoleDialogTemplate().caption);
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    if (owner == console->process.dwProcessId && caption == text && IsWindowVisible(window)) {
        console->window = window;
        return FALSE;
    }
    return TRUE;
}

bool Run(const std::wstring& program, const std::wstring& file) {
    Console console;
    std::wstring commandLine = L"\"" + program + L"\" " + file;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &console.process))
        return Fail("telikon-console.exe did not start");

    if (!WaitFor(60000, [&] {
            EnumWindows(&FindOwnWindow, reinterpret_cast<LPARAM>(&console));
            return console.window != nullptr;
        }))
        return Fail("no visible console window within 60 s");

    // The menu bar must not take the room of the lowest control, the log pane.
    RECT client{};
    RECT pane{};
    GetClientRect(console.window, &client);
    GetWindowRect(GetDlgItem(console.window, ids::kLogPane), &pane);
    MapWindowPoints(nullptr, console.window, reinterpret_cast<POINT*>(&pane), 2);
    if (GetMenu(console.window) == nullptr || pane.bottom > client.bottom)
        return Fail("the log pane ends at " + std::to_string(pane.bottom) +
                    " below the client area's " + std::to_string(client.bottom) +
                    ", or the window has no menu");

    const std::wstring startupLog = PaneText(console.window);
    if (startupLog.find(L"Ustawienia odczytane z pliku:\r\n" + file) != 0)
        return Fail("the log pane does not show the start-up load: \"" +
                    telikon::win32::Utf8FromWide(startupLog) + "\"");

    // Escape goes through the dialog manager as a click of the hidden Cancel button; it must not
    // close the window.
    HWND versionButton = GetDlgItem(console.window, ids::kVersionButton);
    if (versionButton == nullptr || !PostMessageW(versionButton, WM_KEYDOWN, VK_ESCAPE, 1) ||
        !PostMessageW(versionButton, BM_CLICK, 0, 0))
        return Fail("the version button cannot be reached");
    const std::wstring reply = L"Wersja modułu : ";
    bool answering = true;
    if (!WaitFor(60000, [&] {
            answering = answering && Answers(console.window);
            const std::wstring text = PaneText(console.window);
            const std::size_t at = text.find(reply);
            return !answering ||
                   (at != std::wstring::npos && text.find(L"\r\n", at) > at + reply.size() &&
                    IsWindowEnabled(versionButton));
        }))
        return Fail("no module version in the log within 60 s: \"" +
                    telikon::win32::Utf8FromWide(PaneText(console.window)) + "\"");
    if (!IsWindow(console.window))
        return Fail("the window went away before the module's version came");
    if (!answering)
        return Fail("the window stopped answering messages during the operation");

    const std::wstring log = PaneText(console.window);
    const std::size_t at = log.find(reply);
    const std::string versionLine =
        telikon::win32::Utf8FromWide(log.substr(at, log.find(L"\r\n", at) - at));

    if (WaitForSingleObject(console.process.hProcess, 0) != WAIT_TIMEOUT)
        return Fail("telikon-console.exe ended before its window was closed");
    PostMessageW(console.window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(console.process.hProcess, 30000) != WAIT_OBJECT_0)
        return Fail("telikon-console.exe did not end within 30 s of closing its window");
    DWORD exitCode = 1;
    GetExitCodeProcess(console.process.hProcess, &exitCode);
    if (exitCode != 0)
        return Fail("telikon-console.exe ended with status " + std::to_string(exitCode));
    std::printf("console smoke test passed: start-up log, Escape, \"%s\", closed\n",
                versionLine.c_str());
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: test_win32_console_smoke <telikon-console.exe> <file.tkn>\n");
        return 2;
    }
    return Run(argv[1], argv[2]) ? 0 : 1;
}
