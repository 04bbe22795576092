#pragma once

// What the native windows of the console share in how a dialog meets the object behind it.

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "Win32Accessibility.h"
#include "Win32DialogBuilder.h"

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

// What a dialog made from a template keeps while it lives: its Central European font and its
// controls' accessible names.
struct MadeDialog {
    UniqueFont font;
    AccessibleNames accessibleNames;
};

// Makes the modeless dialog of `object` from `dialogTemplate` (its handle reaches `object`
// through Attach), the common controls of `classes` registered first. Throws
// std::runtime_error saying that `what` could not be made.
template <typename Object>
MadeDialog MakeDialog(HINSTANCE instance, const DialogTemplate& dialogTemplate, Object& object,
                      DWORD classes, const std::string& what) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), classes};
    InitCommonControlsEx(&controls);
    const DialogTemplateBuffer buffer = BuildDialogTemplate(dialogTemplate);
    HWND window =
        CreateDialogIndirectParamW(instance, buffer.Get(), nullptr, &WindowObjectProc<Object>,
                                   reinterpret_cast<LPARAM>(&object));
    if (window == nullptr) {
        throw std::runtime_error(what + " could not be made");
    }
    return {UseCentralEuropeanFont(window, dialogTemplate),
            AccessibleNames(window, buffer.accessibleNames)};
}

inline std::wstring WindowText(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace telikon::win32
