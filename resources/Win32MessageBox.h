#pragma once

// The message boxes of the native windows, titled with the program's name: an OK box with the
// exclamation icon, and a question answered Yes or No.

#include <windows.h>

#include <string>
#include <string_view>

namespace telikon::win32 {

// The program file's name without its extension ("telikon-console").
std::wstring ProgramTitle();

// Shows `text` (UTF-8) owned by `owner` and returns once the user has dismissed it.
void ShowMessageBox(HWND owner, std::string_view text);

// Asks `question` (UTF-8) owned by `owner`; true for Yes.
bool AskYesNo(HWND owner, std::string_view question);

}  // namespace telikon::win32
