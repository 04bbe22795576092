#pragma once

#include <windows.h>

#include <string>

namespace telikon::win32 {

// The page at `path` (UTF-8) opened with the program the system opens its kind with (the
// browser, for a page), not waited for; false when the system would not. While
// TELIKON_OPENED_DOCUMENTS names a file, nothing is opened: the path is added to that file as a
// line, for the tests that work the windows from outside and must start no browser.
bool OpenDocument(HWND owner, const std::string& path);

}  // namespace telikon::win32
