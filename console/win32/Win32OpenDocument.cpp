/*
 * Opens a path with whatever the system uses for its kind, through ShellExecuteW. When the test
 * variable names a record file, the path is added to that file instead.
 */
#include "Win32OpenDocument.h"

#include <shellapi.h>

#include <filesystem>
#include <fstream>

#include "Win32Text.h"

namespace telikon::win32 {

bool OpenDocument(HWND owner, const std::string& path) {
    wchar_t record[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"TELIKON_OPENED_DOCUMENTS", record, MAX_PATH);
    // A length of zero means the variable is unset. MAX_PATH or more means the name did not fit in
    // `record`.
    if (length > 0 && length < MAX_PATH) {
        std::ofstream(std::filesystem::path(record), std::ios::binary | std::ios::app)
            << path << '\n';
        return true;
    }
    const HINSTANCE opened =
        ShellExecuteW(owner, L"open", WideFromUtf8(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // Not a handle: a number above 32 for success, an error code otherwise.
    return reinterpret_cast<INT_PTR>(opened) > 32;
}

}  // namespace telikon::win32
