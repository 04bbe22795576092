#pragma once

// A native editor run modally on a thread of its own, as the console runs it on its window's
// thread, and worked from the test's thread the way a user would: texts put into edits, buttons
// clicked, message boxes read and dismissed. Every wait has a time limit.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ConfigImage.h"
#include "EditorCatalogue.h"
#include "Win32EditorDialog.h"
#include "Win32Editors.h"
#include "Win32Text.h"

namespace telikon::win32::test {

inline constexpr DWORD kWaitLimitMs = 10000;

// Polls `ready` until it holds or the limit passes; true when it held.
inline bool WaitUntil(const std::function<bool()>& ready, DWORD limitMs = kWaitLimitMs) {
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!ready()) {
        if (GetTickCount64() >= end) {
            return false;
        }
        Sleep(20);
    }
    return true;
}

inline std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The visible dialog windows of a thread.
inline std::vector<HWND> VisibleDialogs(DWORD threadId) {
    std::vector<HWND> found;
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM list) -> BOOL {
            if (IsWindowVisible(window) && ClassOf(window) == L"#32770") {
                reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A visible dialog of the thread owned by `owner` (null: any), or null after the time limit.
inline HWND WaitForDialog(DWORD threadId, HWND owner, const std::wstring& caption = {}) {
    HWND found = nullptr;
    WaitUntil([&] {
        for (HWND window : VisibleDialogs(threadId)) {
            if ((owner == nullptr || GetWindow(window, GW_OWNER) == owner) &&
                (caption.empty() || TextOf(window) == caption)) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

// The texts of a message box's static controls, joined: its message.
inline std::wstring MessageOf(HWND box) {
    std::wstring message;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0) {
            message += TextOf(child);
        }
    }
    return message;
}

class RunningEditor {
  public:
    RunningEditor(EditorKind kind, ConfigImage& image) {
        std::future<DWORD> threadId = started_.get_future();
        ended_ = endedPromise_.get_future();
        thread_ = std::thread([this, kind, &image] {
            started_.set_value(GetCurrentThreadId());
            try {
                result_ = MakeEditor(kind, image)->Run(nullptr);
            } catch (const std::exception& error) {
                failure_ = error.what();
            }
            endedPromise_.set_value();
        });
        threadId_ = threadId.get();
        dialog_ = WaitForDialog(threadId_, nullptr,
                                WideFromUtf8(EditorDefinitionOf(kind).dialogTemplate().caption));
        // Worked before it is active, a window may lose a click to its activation.
        WaitUntil([this] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            return dialog_ != nullptr && GetGUIThreadInfo(threadId_, &info) &&
                   info.hwndActive == dialog_ && info.hwndFocus != nullptr;
        });
    }

    ~RunningEditor() {
        if (dialog_ != nullptr && IsWindow(dialog_)) {
            PostMessageW(dialog_, WM_COMMAND, IDCANCEL, 0);
        }
        if (!WaitClosed()) {
            // A window that never ends would keep the test waiting for ever.
            std::fprintf(stderr, "telikon: an editor did not close; giving up\n");
            std::fflush(stderr);
            ExitProcess(3);
        }
        thread_.join();
    }
    RunningEditor(const RunningEditor&) = delete;
    RunningEditor& operator=(const RunningEditor&) = delete;

    HWND dialog() const { return dialog_; }
    DWORD threadId() const { return threadId_; }
    HWND Control(int id) const { return GetDlgItem(dialog_, id); }
    std::wstring Text(int id) const { return TextOf(Control(id)); }
    bool Checked(int id) const {
        return Send(Control(id), BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
    }

    void SetText(int id, const std::wstring& text) const {
        Send(Control(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    void SetCheck(int id, bool ticked) const {
        Send(Control(id), BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    // A click that opens nothing modal: returns once the editor has handled it.
    void Click(int id) const { Send(Control(id), BM_CLICK, 0, 0); }
    // A button's command, posted: what it opens (a message box, the codes list) is then waited
    // for apart.
    void Press(int id) const {
        PostMessageW(dialog_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Control(id)));
    }

    HWND Focus() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetGUIThreadInfo(threadId_, &info) ? info.hwndFocus : nullptr;
    }

    bool WaitClosed() {
        return ended_.wait_for(std::chrono::milliseconds(kWaitLimitMs)) ==
               std::future_status::ready;
    }
    bool IsOpen() const { return IsWindow(dialog_) && IsWindowVisible(dialog_); }
    INT_PTR result() const { return result_; }
    const std::string& failure() const { return failure_; }

    // Sent and waited for, within the time limit.
    LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kWaitLimitMs,
                                 &result)) {
            throw std::runtime_error("the editor did not answer message " +
                                     std::to_string(message));
        }
        return static_cast<LRESULT>(result);
    }

  private:
    std::promise<DWORD> started_;
    std::promise<void> endedPromise_;
    std::future<void> ended_;
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND dialog_ = nullptr;
    INT_PTR result_ = 0;
    std::string failure_;
};

}  // namespace telikon::win32::test
