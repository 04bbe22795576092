#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace telikon {

// Conversions between UTF-8 (what the program shows and the user types) and code page 1250
// (what the image holds where it holds text).

// Each code point to its code page 1250 byte; one that the code page lacks becomes "?".
std::string Utf8ToCp1250(std::string_view utf8);

// Each byte to its code point; the five bytes the code page leaves undefined become U+FFFD.
std::string Cp1250ToUtf8(std::string_view cp1250);

// Where `text` stops being well-formed UTF-8: the offset of the first byte that begins no
// character (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence).
std::optional<std::size_t> FirstMalformedUtf8(std::string_view text);

// Where the first of the five bytes the code page leaves undefined stands in `cp1250`.
std::optional<std::size_t> FirstUndefinedCp1250Byte(std::string_view cp1250);

// The first character of `utf8` that the code page lacks, the one Utf8ToCp1250 would turn into
// "?", as it stands in `utf8` (a malformed sequence is one byte of it).
std::optional<std::string_view> FirstCharacterNotInCp1250(std::string_view utf8);

// Replaces the Polish letters (ą ć ę ł ń ó ś ź ż and capitals) by their plain Latin letters,
// leaving every other character alone. Works on code page 1250 bytes.
std::string StripPolishDiacritics(std::string_view cp1250);

}  // namespace telikon
