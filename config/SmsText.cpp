/*
 * Converts the SMS text field between its stored bytes and a display form. In that form, bytes of
 * 128 and above, and in the editing form a stored "$", are written as "$" followed by three
 * decimal digits. Decoding stops at a 0 or 255 byte or at the end of the field. EncodeSmsText
 * first checks every code in the text, then writes until the text or the field runs out.
 */
#include "SmsText.h"

#include "Cp1250.h"
#include "ImageLayout.h"

namespace telikon {
namespace {

constexpr std::size_t kFieldSize = field::kSmsFieldSize;
constexpr std::uint8_t kEndByte = 0;
constexpr std::uint8_t kBlankByte = 255;  // erased memory also ends a text
constexpr std::uint8_t kFirstCode = 128;
constexpr char kCodeMark = '$';
constexpr std::size_t kCodeDigits = 3;

std::uint8_t SevenBit(char c) {
    return static_cast<std::uint8_t>(c) & 0x7F;
}

// The byte a code stores: its three characters taken as they stand (signed 8-bit, digits or not),
// 100 * (d1 - 48) + 10 * (d2 - 48) + (d3 - 48), modulo 256.
std::uint8_t CodeValue(char d1, char d2, char d3) {
    // Worked example: "$200" stores 200, and "$300" stores 300 % 256 = 44.
    const auto digit = [](char c) { return static_cast<int>(static_cast<signed char>(c)) - '0'; };
    const int value = 100 * digit(d1) + 10 * digit(d2) + digit(d3);
    // Adding 256 before the second modulo turns a negative sum into a value from 0 to 255; such a
    // sum comes from characters below '0'.
    return static_cast<std::uint8_t>(((value % 256) + 256) % 256);
}

std::string Decode(const std::uint8_t* field, bool dollarAsCode) {
    std::string text;
    for (std::size_t k = 0; k < kFieldSize; ++k) {
        const std::uint8_t byte = field[k];
        if (byte == kEndByte || byte == kBlankByte) {
            break;
        }
        if (byte < kFirstCode && !(dollarAsCode && byte == kCodeMark)) {
            text.push_back(static_cast<char>(byte));
        } else {
            // Byte 200 becomes "$200". With dollarAsCode, byte 36 becomes "$036".
            text.push_back(kCodeMark);
            text.push_back(static_cast<char>('0' + byte / 100));
            text.push_back(static_cast<char>('0' + byte / 10 % 10));
            text.push_back(static_cast<char>('0' + byte % 10));
        }
    }
    return text;
}

}  // namespace

std::string DecodeSmsText(const std::uint8_t* field) {
    return Decode(field, false);
}

std::string DecodeSmsTextForEditing(const std::uint8_t* field) {
    return Decode(field, true);
}

std::size_t SmsStoredLength(std::string_view text) {
    std::size_t stored = 0;
    // Each pass counts one stored byte. It steps over four characters for a code and one
    // otherwise, so a "$" near the end still counts as one byte.
    for (std::size_t i = 0; i < text.size(); ++stored) {
        i += SevenBit(text[i]) == kCodeMark ? 1 + kCodeDigits : 1;
    }
    return stored;
}

SmsEncodeResult EncodeSmsText(std::string_view text, std::uint8_t* field) {
    // A code can only be cut short at the end of the text; refuse it before storing anything.
    for (std::size_t i = 0; i < text.size();) {
        if (SevenBit(text[i]) == kCodeMark) {
            if (text.size() - i - 1 < kCodeDigits) {
                return SmsEncodeResult::IncompleteCode;
            }
            i += 1 + kCodeDigits;
        } else {
            ++i;
        }
    }
    std::size_t i = 0;
    std::size_t k = 0;
    // Because of the check above, text[i + 3] exists whenever a mark is met here.
    while (i < text.size() && k < kFieldSize) {
        const std::uint8_t c = SevenBit(text[i]);
        if (c == kCodeMark) {
            field[k] = CodeValue(text[i + 1], text[i + 2], text[i + 3]);
            i += 1 + kCodeDigits;
        } else {
            field[k] = c;
            ++i;
        }
        ++k;
    }
    // A text of exactly 40 bytes fills the field and gets no end byte; Decode then stops after 40
    // bytes.
    if (k < kFieldSize) {
        field[k] = kEndByte;
    }
    return i < text.size() ? SmsEncodeResult::TooLong : SmsEncodeResult::Stored;
}

std::string SmsStorableBytes(std::string_view utf8) {
    return StripPolishDiacritics(Utf8ToCp1250(utf8));
}

}  // namespace telikon
