#include "FieldCatalogue.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "Checksum.h"
#include "Cp1250.h"
#include "Numbers.h"
#include "PhoneNumber.h"
#include "Pin.h"
#include "SmsText.h"

namespace telikon {

namespace {

// What a field's bytes can hold at all, whatever the editors take.
constexpr bool Storable(const FieldSpec& spec) {
    switch (spec.kind) {
        case FieldKind::Byte:
            return spec.bytes.length == 1 && spec.min >= 0 && spec.max <= 255;
        case FieldKind::SignedByte:
            return spec.bytes.length == 1 && spec.min >= -128 && spec.max <= 127;
        case FieldKind::Word:
            return spec.bytes.length == 2 && spec.min >= 0 && spec.max <= 65535;
        case FieldKind::Checksum:
            return spec.bytes.length == 2 && !spec.unitSettable;
        case FieldKind::ByteList:
            return !spec.unitSettable;
        case FieldKind::Pin:  // the PIN codec knows its one place
            return spec.bytes.offset == field::kPin.offset &&
                   spec.bytes.length == field::kPin.length && spec.maxLength == spec.bytes.length;
        case FieldKind::SmsText:
            return spec.bytes.length == field::kSmsFieldSize && spec.maxLength == spec.bytes.length;
        case FieldKind::PhoneNumber:
            return spec.bytes.length == field::kPhoneFieldSize;
    }
    return false;
}

constexpr bool WellFormed() {
    for (std::size_t i = 0; i < kFieldCatalogue.size(); ++i) {
        const FieldSpec& a = kFieldCatalogue[i];
        if (a.bytes.length == 0 || a.bytes.end() > kImageSize || !Storable(a) || a.min > a.max ||
            (a.shownOutside != 0 && !IsWithinLimits(a, a.shownOutside))) {
            return false;
        }
        for (std::size_t j = i + 1; j < kFieldCatalogue.size(); ++j) {
            const FieldSpec& b = kFieldCatalogue[j];
            if (a.key == b.key ||
                (a.bytes.offset < b.bytes.end() && b.bytes.offset < a.bytes.end())) {
                return false;
            }
        }
    }
    return true;
}
static_assert(WellFormed(),
              "a field whose bytes overlap another's, or lie outside the image, or "
              "whose limits its bytes cannot hold");

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A whole number in decimal, as a spreadsheet writes it: an optional sign, digits, nothing else.
std::optional<int> ParseInteger(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const char* start = text.data();
    if (!text.empty() && text.front() == '+') {
        ++start;
    }
    const auto [stop, error] = std::from_chars(start, end, value);
    if (error != std::errc() || stop != end || start == end) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> StorePhoneNumber(ConfigImage& image, const FieldSpec& spec,
                                            std::string_view text) {
    const std::string bytes = Utf8ToCp1250(text);
    if (bytes.size() > spec.maxLength || !IsEncodablePhoneNumber(bytes)) {
        return "not a telephone number (up to " + std::to_string(spec.maxLength) +
               " characters: digits, a leading + or *)";
    }
    EncodePhoneNumber(bytes, image.data() + spec.bytes.offset);
    return std::nullopt;
}

std::optional<std::string> StorePinText(ConfigImage& image, const FieldSpec& spec,
                                        std::string_view text) {
    if (text.size() > spec.maxLength || !std::all_of(text.begin(), text.end(), IsDigit)) {
        return "a PIN is up to " + std::to_string(spec.maxLength) + " digits";
    }
    StorePin(image, text);
    return std::nullopt;
}

std::optional<std::string> StoreSmsText(ConfigImage& image, const FieldSpec& spec,
                                        std::string_view text) {
    const std::string bytes = SmsStorableBytes(text);
    // Encoded on a copy of the field: the bytes after the text keep their values, as in the
    // editor, and a bad text changes nothing.
    std::array<std::uint8_t, field::kSmsFieldSize> scratch{};
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(spec.bytes.offset);
    std::copy_n(first, scratch.size(), scratch.begin());
    const SmsEncodeResult result = EncodeSmsText(bytes, scratch.data());
    if (SmsStoredLength(bytes) > spec.maxLength || result == SmsEncodeResult::TooLong) {
        return "too long: at most " + std::to_string(spec.maxLength) +
               " characters, a $nnn code counting as one";
    }
    if (result == SmsEncodeResult::IncompleteCode) {
        return "a $ must be followed by three digits";
    }
    std::copy(scratch.begin(), scratch.end(), first);
    return std::nullopt;
}

std::optional<std::string> StoreNumberText(ConfigImage& image, const FieldSpec& spec,
                                           std::string_view text) {
    const std::optional<int> parsed = ParseInteger(text);
    if (!parsed || !IsWithinLimits(spec, *parsed)) {
        return "not a whole number from " + std::to_string(spec.min) + " to " +
               std::to_string(spec.max);
    }
    StoreNumber(image, spec, *parsed);
    return std::nullopt;
}

}  // namespace

const FieldSpec* FindField(std::string_view key) {
    const auto found = std::find_if(kFieldCatalogue.begin(), kFieldCatalogue.end(),
                                    [key](const FieldSpec& spec) { return spec.key == key; });
    return found == kFieldCatalogue.end() ? nullptr : &*found;
}

int DecodeNumber(const ConfigImage& image, const FieldSpec& spec) {
    const std::uint8_t* bytes = image.data() + spec.bytes.offset;
    switch (spec.kind) {
        case FieldKind::SignedByte:
            return DecodeSignedByte(bytes[0]);
        case FieldKind::Word:
            return DecodeWordLowFirst(bytes);
        case FieldKind::Checksum:
            return StoredImageChecksum(image);
        default:
            return bytes[0];
    }
}

FieldValue DecodeField(const ConfigImage& image, const FieldSpec& spec) {
    const std::uint8_t* bytes = image.data() + spec.bytes.offset;
    switch (spec.kind) {
        case FieldKind::PhoneNumber:
            return DecodePhoneNumber(bytes);
        case FieldKind::Pin:
            return DecodePin(image);
        case FieldKind::SmsText:
            return DecodeSmsText(bytes);
        case FieldKind::ByteList:
            return std::vector<int>(bytes, bytes + spec.bytes.length);
        case FieldKind::Byte:
        case FieldKind::SignedByte:
        case FieldKind::Word:
        case FieldKind::Checksum:
            return DecodeNumber(image, spec);
    }
    return {};
}

std::string TextAsEdited(const ConfigImage& image, const FieldSpec& spec) {
    if (spec.kind == FieldKind::SmsText) {
        return DecodeSmsTextForEditing(image.data() + spec.bytes.offset);
    }
    return std::get<std::string>(DecodeField(image, spec));
}

int NumberAsEdited(const ConfigImage& image, const FieldSpec& spec) {
    const int value = DecodeNumber(image, spec);
    return IsWithinLimits(spec, value) ? value : spec.shownOutside;
}

void StoreNumber(ConfigImage& image, const FieldSpec& spec, int value) {
    std::uint8_t* bytes = image.data() + spec.bytes.offset;
    switch (spec.kind) {
        case FieldKind::SignedByte:
            bytes[0] = EncodeSignedByte(value);
            break;
        case FieldKind::Word:
            EncodeWordLowFirst(value, bytes);
            break;
        case FieldKind::Byte:
            bytes[0] = static_cast<std::uint8_t>(value);
            break;
        default:
            break;  // not a number anyone types
    }
}

std::optional<std::string> StoreTypedValue(ConfigImage& image, const FieldSpec& spec,
                                           std::string_view text) {
    if (!spec.unitSettable) {
        return "not a field a unit can set";
    }
    switch (spec.kind) {
        case FieldKind::PhoneNumber:
            return StorePhoneNumber(image, spec, text);
        case FieldKind::Pin:
            return StorePinText(image, spec, text);
        case FieldKind::SmsText:
            return StoreSmsText(image, spec, text);
        case FieldKind::Byte:
        case FieldKind::SignedByte:
        case FieldKind::Word:
            return StoreNumberText(image, spec, text);
        case FieldKind::ByteList:
        case FieldKind::Checksum:
            break;
    }
    return "not a field a unit can set";
}

}  // namespace telikon
