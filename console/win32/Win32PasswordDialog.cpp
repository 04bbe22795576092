/*
 * Shows the password dialog, built in memory from its template, and returns what was typed.
 * AskPassword keeps a PasswordBox on its stack and passes its address through
 * DialogBoxIndirectParamW. PasswordProc stores that address in DWLP_USER at WM_INITDIALOG and
 * reads it back for every later message. OK copies the text into the box before the dialog ends;
 * Cancel leaves `password` empty.
 */
#include "Win32PasswordDialog.h"

#include <vector>

#include "StationIds.h"
#include "Templates.h"
#include "Win32Accessibility.h"
#include "Win32DialogBuilder.h"
#include "Win32Text.h"

namespace telikon::win32 {

namespace {

// Lives on AskPassword's stack through the whole modal loop, so the pointer held by the dialog
// stays valid until DialogBoxIndirectParamW returns.
struct PasswordBox {
    DialogTemplateBuffer buffer = BuildDialogTemplate(PasswordDialogTemplate());
    std::wstring prompt;
    AccessibleNames names;  // the edit's
    UniqueFont font;        // kept while the box shows
    std::optional<std::string> password;
};

// The typed text, and no copy of it left in the edit or on the way.
std::string TakePassword(HWND edit) {
    // One extra element holds the terminating NUL that GetWindowTextW writes.
    std::vector<wchar_t> text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1);
    GetWindowTextW(edit, text.data(), static_cast<int>(text.size()));
    SetWindowTextW(edit, L"");
    std::string password = Utf8FromWide(text.data());
    // Wipes the wide copy before the vector frees its memory.
    SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
    return password;
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find no pointer here yet, hence the null test
    // below.
    auto* box = reinterpret_cast<PasswordBox*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        box = reinterpret_cast<PasswordBox*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        SetDlgItemTextW(dialog, station_ids::kPasswordPrompt, box->prompt.c_str());
        box->font = UseCentralEuropeanFont(dialog, PasswordDialogTemplate());
        box->names = AccessibleNames(dialog, box->buffer.accessibleNames);
        SetFocus(GetDlgItem(dialog, station_ids::kPasswordEdit));
        return FALSE;  // the focus is set
    }
    if (message != WM_COMMAND || box == nullptr) {
        return FALSE;
    }
    if (LOWORD(wParam) == kIdOk) {
        box->password = TakePassword(GetDlgItem(dialog, station_ids::kPasswordEdit));
        EndDialog(dialog, kIdOk);
        return TRUE;
    }
    if (LOWORD(wParam) == kIdCancel) {
        EndDialog(dialog, kIdCancel);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

std::optional<std::string> AskPassword(HWND owner, std::string_view prompt) {
    PasswordBox box;
    box.prompt = WideFromUtf8(prompt);
    DialogBoxIndirectParamW(GetModuleHandleW(nullptr), box.buffer.Get(), owner, &PasswordProc,
                            reinterpret_cast<LPARAM>(&box));
    return box.password;
}

}  // namespace telikon::win32
