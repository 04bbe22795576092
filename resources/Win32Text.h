#pragma once

// The templates hold UTF-8; Win32 takes UTF-16. The conversion happens here, at the boundary.

#include <string>
#include <string_view>

namespace telikon::win32 {

// Invalid UTF-8 becomes U+FFFD rather than being dropped, so a broken text still shows.
std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace telikon::win32
