#pragma once

// What the native windows of the console share in how a dialog meets the object behind it.

#include <windows.h>

#include <cstddef>
#include <string>

namespace telikon::win32 {

// The dialog procedure of a window object: the object comes as WM_INITDIALOG's parameter, is
// kept with the window and told its handle (`Attach`), and answers every later message
// (`Handle`, FALSE for what the dialog manager should do itself).
template <typename Object>
INT_PTR CALLBACK WindowObjectProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        reinterpret_cast<Object*>(lParam)->Attach(window);
        return FALSE;  // the focus is set once the window is filled
    }
    auto* self = reinterpret_cast<Object*>(GetWindowLongPtrW(window, DWLP_USER));
    return self == nullptr ? FALSE : self->Handle(message, wParam, lParam);
}

inline std::wstring WindowText(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace telikon::win32
