#pragma once

// A modeless dialog from a template, shown and painted once, for the tests and the screenshots.

#include <windows.h>

#include <commctrl.h>

#include <stdexcept>
#include <string>

#include "Win32DialogBuilder.h"

namespace telikon::win32 {

inline INT_PTR CALLBACK OpenDialogProc(HWND dialog, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    if (message == WM_PAINT) {
        if (auto* painted = reinterpret_cast<bool*>(GetWindowLongPtrW(dialog, DWLP_USER))) {
            *painted = true;
        }
    }
    return FALSE;
}

// A modeless dialog from a template, shown and painted once: under Wine the controls are
// complete only once the window is mapped.
class OpenDialog {
  public:
    explicit OpenDialog(const DialogTemplate& dialogTemplate)
        : buffer_(BuildDialogTemplate(dialogTemplate)) {
        // The progress bar's class is registered here, as the windows that have one do.
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        dialog_ = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), buffer_.Get(), nullptr,
                                             OpenDialogProc, reinterpret_cast<LPARAM>(&painted_));
        if (dialog_ == nullptr) {
            throw std::runtime_error("CreateDialogIndirectParamW failed, error " +
                                     std::to_string(GetLastError()));
        }
        font_ = UseCentralEuropeanFont(dialog_, dialogTemplate);
        ShowWindow(dialog_, SW_SHOW);
        UpdateWindow(dialog_);
        WaitUntilPainted();
    }
    ~OpenDialog() { DestroyWindow(dialog_); }
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;

    HWND get() const { return dialog_; }
    bool painted() const { return painted_; }

    // After a change to the window (a menu set): painted once more.
    void Repaint() {
        painted_ = false;
        RedrawWindow(dialog_, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        WaitUntilPainted();
    }

  private:
    void WaitUntilPainted() {
        const DWORD limit = 10000;
        const DWORD start = GetTickCount();
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (!IsDialogMessageW(dialog_, &message)) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
            const DWORD elapsed = GetTickCount() - start;
            if ((painted_ && IsWindowVisible(dialog_)) || elapsed >= limit) {
                return;
            }
            MsgWaitForMultipleObjects(0, nullptr, FALSE, limit - elapsed, QS_ALLINPUT);
        }
    }

    DialogTemplateBuffer buffer_;
    HWND dialog_ = nullptr;
    UniqueFont font_;
    bool painted_ = false;
};

}  // namespace telikon::win32
