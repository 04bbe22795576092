/*
 * Shows the native message boxes. Each box converts its UTF-8 text with WideFromUtf8 and takes its
 * title from ProgramTitle, which reads the executable's path again on every call.
 */
#include "Win32MessageBox.h"

#include <filesystem>

#include "Win32Text.h"

namespace telikon::win32 {

std::wstring ProgramTitle() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // When GetModuleFileNameW truncates, it returns the full buffer size, so only a shorter
        // length means the path is whole. For example, a 300-character path first fills all 260
        // places, then fits once the buffer doubles to 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).stem().wstring();
}

void ShowMessageBox(HWND owner, std::string_view text) {
    MessageBoxW(owner, WideFromUtf8(text).c_str(), ProgramTitle().c_str(),
                MB_OK | MB_ICONEXCLAMATION);
}

bool AskYesNo(HWND owner, std::string_view question) {
    return MessageBoxW(owner, WideFromUtf8(question).c_str(), ProgramTitle().c_str(),
                       MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace telikon::win32
