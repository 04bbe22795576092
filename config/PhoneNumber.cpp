/*
 * Packs a telephone number into its 10-byte field and back. The field holds a digit count, then a
 * type byte set by a leading '+' or '*', then two digits per byte with the first in the low
 * nibble; an odd count is padded with 0xF in the high nibble. IsEncodablePhoneNumber applies the
 * encoder's character rules without writing, so a caller can check first and then encode.
 */
#include "PhoneNumber.h"

namespace telikon {
namespace {

// Layout of the 10-byte field: digit count, type of address, then the digits as swapped BCD.
constexpr std::size_t kCountByte = 0;
constexpr std::size_t kTypeByte = 1;
constexpr std::size_t kFirstDigitByte = 2;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void EncodePhoneNumber(std::string_view text, std::uint8_t* field) {
    // The count is written only at the end, so an early return leaves a field that decodes as
    // empty.
    field[kCountByte] = 0;
    field[kTypeByte] = kNumberTypePlain;
    int digits = 0;
    // Encoding stops after kMaxPhoneDigits digits; any further characters are ignored.
    for (std::size_t j = 0; j < text.size() && digits < kMaxPhoneDigits; ++j) {
        const char c = text[j];
        // A leading '+' or '*' sets the type and is not stored as a digit. For example, "+48123"
        // gives type international, count 5 and digit bytes 0x84, 0x21, 0xF3.
        if (j == 0 && c == '+') {
            field[kTypeByte] = kNumberTypeInternational;
        } else if (j == 0 && c == '*') {
            field[kTypeByte] = kNumberTypeStar;
        }
        if (IsDigit(c)) {
            const auto value = static_cast<std::uint8_t>(c - '0');
            std::uint8_t& digitByte = field[kFirstDigitByte + digits / 2];
            if (digits % 2 == 0) {
                digitByte = value;
            } else {
                digitByte = static_cast<std::uint8_t>(digitByte + value * 16);
            }
            ++digits;
        } else if (j > 0) {
            return;  // the count stays 0: the field holds no number
        }
    }
    field[kCountByte] = static_cast<std::uint8_t>(digits);
    if (digits % 2 == 1) {
        field[kFirstDigitByte + digits / 2] |= 0xF0;
    }
}

std::string DecodePhoneNumber(const std::uint8_t* field) {
    const int count = field[kCountByte];
    // A count of 0 or above kMaxPhoneDigits, or an unknown type byte, decodes as empty text.
    if (count == 0 || count > kMaxPhoneDigits) {
        return {};
    }
    std::string text;
    switch (field[kTypeByte]) {
        case kNumberTypeInternational:
            text = "+";
            break;
        case kNumberTypeStar:
            text = "*";
            break;
        case kNumberTypePlain:
            break;
        default:
            return {};
    }
    for (int k = 0; k < count; ++k) {
        const std::uint8_t byte = field[kFirstDigitByte + k / 2];
        const int nibble = (k % 2 == 0) ? (byte & 0x0F) : (byte >> 4);
        text.push_back(static_cast<char>('0' + nibble));  // 10..15 give ':' to '?', as stored
    }
    return text;
}

bool IsEncodablePhoneNumber(std::string_view text) {
    int digits = 0;
    for (std::size_t j = 0; j < text.size(); ++j) {
        if (IsDigit(text[j])) {
            ++digits;
        } else if (j > 0) {
            return false;
        }
    }
    // Unlike the encoder, an overlong number is rejected here rather than cut.
    return digits <= kMaxPhoneDigits;
}

}  // namespace telikon
