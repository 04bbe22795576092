#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace telikon {

// Type-of-address bytes of a telephone number field.
inline constexpr std::uint8_t kNumberTypePlain = 0x81;
inline constexpr std::uint8_t kNumberTypeInternational = 0x91;  // shown with "+"
inline constexpr std::uint8_t kNumberTypeStar = 0xA1;           // shown with "*"
inline constexpr int kMaxPhoneDigits = 16;

// Writes `text` (single-byte characters) into the 10-byte field at `field`, in place.
// A non-digit after the first character leaves the field holding no number (count 0).
void EncodePhoneNumber(std::string_view text, std::uint8_t* field);

// The text of the 10-byte field at `field`; empty when it holds no valid number.
std::string DecodePhoneNumber(const std::uint8_t* field);

// True when EncodePhoneNumber stores `text` as the number it shows, i.e. no non-digit follows
// the first character (which may be "+", "*", a digit, or something that is skipped) and it has
// at most 16 digits (further digits would be dropped).
bool IsEncodablePhoneNumber(std::string_view text);

}  // namespace telikon
