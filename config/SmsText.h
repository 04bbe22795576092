#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace telikon {

// Display form of the 40-byte SMS text field at `field`: 7-bit characters as they are, bytes
// 128..254 as "$" and three decimal digits. Ends at a byte 0 or 255 or after 40 bytes.
std::string DecodeSmsText(const std::uint8_t* field);

// The display form the editor shows: as DecodeSmsText, except that a stored "$" character is
// written as its code "$036". Written as itself it would be read back as the start of a code, so
// storing an untouched text again would change it; this form stores back the same bytes.
std::string DecodeSmsTextForEditing(const std::uint8_t* field);

enum class SmsEncodeResult {
    Stored,          // the text fitted
    TooLong,         // characters were left over after 40 stored bytes
    IncompleteCode,  // a "$" is followed by fewer than three characters; nothing was stored
};
// A "$" is any character whose 7-bit form is 0x24 ("$" itself, or "\xA4" in code page 1250).
// An incomplete code is refused wherever it stands, also where it would be the 40th byte or
// beyond it: its missing digits would otherwise be made up from the end of the text.

// Stores `text` (display form, code page 1250 bytes) into the 40-byte field at `field`.
// Characters are stored with their top bit cleared; "$ddd" stores one code byte.
// On TooLong the first 40 bytes are stored (callers that must not change the image on failure
// encode into a scratch copy first).
SmsEncodeResult EncodeSmsText(std::string_view text, std::uint8_t* field);

// The bytes a typed text (UTF-8) is stored from: code page 1250 with the Polish letters made
// plain, so that "ł" is kept as "l" rather than as the "3" its low seven bits would give.
std::string SmsStorableBytes(std::string_view utf8);

// How many of the 40 bytes `text` needs once stored (may exceed 40); a code counts as one.
std::size_t SmsStoredLength(std::string_view text);

}  // namespace telikon
