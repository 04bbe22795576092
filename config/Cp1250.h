#pragma once

#include <string>
#include <string_view>

namespace telikon {

// Conversions between UTF-8 (what the program shows and the user types) and code page 1250
// (what the image holds where it holds text).

// Each code point to its code page 1250 byte; one that the code page lacks becomes "?".
std::string Utf8ToCp1250(std::string_view utf8);

// Each byte to its code point; the five bytes the code page leaves undefined become U+FFFD.
std::string Cp1250ToUtf8(std::string_view cp1250);

// Replaces the Polish letters (ą ć ę ł ń ó ś ź ż and capitals) by their plain Latin letters,
// leaving every other character alone. Works on code page 1250 bytes.
std::string StripPolishDiacritics(std::string_view cp1250);

}  // namespace telikon
