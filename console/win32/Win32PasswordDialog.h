#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace telikon::win32 {

// "Hasło do dziennika" from PasswordDialogTemplate, modal to `owner`, under the station window's
// `prompt` (UTF-8): the password typed in its edit, which shows no character (ES_PASSWORD), or
// nothing for Anuluj.
std::optional<std::string> AskPassword(HWND owner, std::string_view prompt);

}  // namespace telikon::win32
