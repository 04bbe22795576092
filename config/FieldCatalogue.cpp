/*
 * Decodes and stores the catalogue's fields in a configuration image, and checks at compile time
 * that the catalogue is consistent. FindField looks a key up at run time. DecodeField and
 * DecodeNumber pick the codec for an entry's bytes by its kind. StoreTypedValue sends typed text,
 * by kind, to a parser that checks it against the entry's limits and writes to the image only when
 * it passes, returning a status whose message names those limits.
 */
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
#include "Texts.h"

namespace telikon {

namespace {

// What a field's bytes can hold at all, whatever the editors take.
constexpr bool Storable(const FieldEntry& entry) {
    // Each kind needs the byte length its codec writes and limits those bytes can hold: a Byte
    // with range 0..255 and length 1 passes, while a Byte with max 300 fails. Checksum and
    // ByteList must not be unit-settable, since StoreTypedValue has no store path for them.
    switch (entry.kind) {
        case FieldKind::Byte:
            return entry.bytes.length == 1 && entry.min >= 0 && entry.max <= 255;
        case FieldKind::SignedByte:
            return entry.bytes.length == 1 && entry.min >= -128 && entry.max <= 127;
        case FieldKind::Word:
            return entry.bytes.length == 2 && entry.min >= 0 && entry.max <= 65535;
        case FieldKind::Checksum:
            return entry.bytes.length == 2 && !entry.unitSettable;
        case FieldKind::ByteList:
            return !entry.unitSettable;
        case FieldKind::Pin:  // the PIN codec knows its one place
            return entry.bytes.offset == field::kPin.offset &&
                   entry.bytes.length == field::kPin.length &&
                   entry.maxLength == entry.bytes.length;
        case FieldKind::SmsText:
            return entry.bytes.length == field::kSmsFieldSize &&
                   entry.maxLength == entry.bytes.length;
        case FieldKind::PhoneNumber:
            return entry.bytes.length == field::kPhoneFieldSize;
    }
    return false;
}

// Checks every entry once and every pair once, with j starting after i. Each entry needs a nonzero
// length inside the image, storable limits, min not above max and a nonzero shownOutside within
// the range. No two entries may share a key or overlapping bytes.
constexpr bool WellFormed() {
    for (std::size_t i = 0; i < kFieldCatalogue.size(); ++i) {
        const FieldEntry& a = kFieldCatalogue[i];
        if (a.bytes.length == 0 || a.bytes.end() > kImageSize || !Storable(a) || a.min > a.max ||
            (a.shownOutside != 0 && !IsWithinLimits(a, a.shownOutside))) {
            return false;
        }
        for (std::size_t j = i + 1; j < kFieldCatalogue.size(); ++j) {
            const FieldEntry& b = kFieldCatalogue[j];
            if (a.key == b.key ||
                (a.bytes.offset < b.bytes.end() && b.bytes.offset < a.bytes.end())) {
                return false;
            }
        }
    }
    return true;
}
// A bad entry in kFieldCatalogue stops the build instead of corrupting images at run time.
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
    // from_chars takes a leading '-' but not a '+', so a '+' is skipped here by hand.
    if (!text.empty() && text.front() == '+') {
        ++start;
    }
    const auto [stop, error] = std::from_chars(start, end, value);
    // Empty text and a lone "+" are rejected, as is trailing text such as "12a" (stop short of
    // end) and a value beyond int (an error from from_chars).
    if (error != std::errc() || stop != end || start == end) {
        return {};
    }
    return value;
}

StoreStatus StorePhoneNumber(ConfigImage& image, const FieldEntry& entry, std::string_view text) {
    // The text is converted to code page 1250 first so that maxLength counts single bytes; a
    // character the code page lacks becomes "?", which fails the telephone-number check.
    const std::string bytes = Utf8ToCp1250(text);
    // The check runs before encoding so that a rejected text leaves the field as it was.
    if (bytes.size() > entry.maxLength || !IsEncodablePhoneNumber(bytes)) {
        return {StoreError::NotAPhoneNumber,
                Format(TrPlural("not a telephone number (up to %s character: digits, a leading "
                                "+ or *)",
                                "not a telephone number (up to %s characters: digits, a leading "
                                "+ or *)",
                                entry.maxLength),
                       entry.maxLength)};
    }
    EncodePhoneNumber(bytes, image.data() + entry.bytes.offset);
    return {};
}

StoreStatus StorePinText(ConfigImage& image, const FieldEntry& entry, std::string_view text) {
    // The UTF-8 text is checked directly: only ASCII digits pass, so its byte count is its digit
    // count. For example, "12345" fails when maxLength is 4.
    if (text.size() > entry.maxLength || !std::all_of(text.begin(), text.end(), IsDigit)) {
        return {StoreError::NotAPin, Format(TrPlural("a PIN is up to %s digit",
                                                     "a PIN is up to %s digits", entry.maxLength),
                                            entry.maxLength)};
    }
    StorePin(image, text);
    return {};
}

StoreStatus StoreSmsText(ConfigImage& image, const FieldEntry& entry, std::string_view text) {
    const std::string bytes = SmsStorableBytes(text);
    // Encoded on a copy of the field: the bytes after the text keep their values, as in the
    // editor, and a bad text changes nothing.
    std::array<std::uint8_t, field::kSmsFieldSize> scratch{};
    // copy_n reads exactly kSmsFieldSize bytes from the field's start, which matches the length
    // that Storable requires of an SmsText entry.
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(entry.bytes.offset);
    std::copy_n(first, scratch.size(), scratch.begin());
    const SmsEncodeResult result = EncodeSmsText(bytes, scratch.data());
    // Both the stored length, with a $nnn code counted as one, and the encoder's own TooLong are
    // tested; a text that is too long is reported before an incomplete code.
    if (SmsStoredLength(bytes) > entry.maxLength || result == SmsEncodeResult::TooLong) {
        return {StoreError::SmsTooLong,
                Format(TrPlural("too long: at most %s character, a $nnn code counting as one",
                                "too long: at most %s characters, a $nnn code counting as one",
                                entry.maxLength),
                       entry.maxLength)};
    }
    if (result == SmsEncodeResult::IncompleteCode) {
        return {StoreError::SmsIncompleteCode, Tr("a $ must be followed by three digits")};
    }
    // The scratch copy reaches the image only once both checks have passed.
    std::copy(scratch.begin(), scratch.end(), first);
    return {};
}

StoreStatus StoreNumberText(ConfigImage& image, const FieldEntry& entry, std::string_view text) {
    const std::optional<int> parsed = ParseInteger(text);
    // The value must lie within the entry's min..max, not merely what its bytes hold: t1_low takes
    // -40..120 although a signed byte holds -128..127.
    if (!parsed || !IsWithinLimits(entry, *parsed)) {
        return {StoreError::NotANumber,
                Format(Tr("not a whole number from %s to %s"), entry.min, entry.max)};
    }
    StoreNumber(image, entry, *parsed);
    return {};
}

}  // namespace

const FieldEntry* FindField(std::string_view key) {
    // A linear search in catalogue order; WellFormed makes keys unique, so the first match is the
    // only one.
    const auto found = std::find_if(kFieldCatalogue.begin(), kFieldCatalogue.end(),
                                    [key](const FieldEntry& entry) { return entry.key == key; });
    return found == kFieldCatalogue.end() ? nullptr : &*found;
}

int DecodeNumber(const ConfigImage& image, const FieldEntry& entry) {
    const std::uint8_t* bytes = image.data() + entry.bytes.offset;
    // Byte falls to the default and gives its byte unsigned. The checksum is taken from the whole
    // image by StoredImageChecksum, not from the entry's bytes.
    switch (entry.kind) {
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

FieldValue DecodeField(const ConfigImage& image, const FieldEntry& entry) {
    const std::uint8_t* bytes = image.data() + entry.bytes.offset;
    switch (entry.kind) {
        case FieldKind::PhoneNumber:
            return DecodePhoneNumber(bytes);
        case FieldKind::Pin:
            // The PIN decoder reads the whole image, since Storable pins this kind to field::kPin.
            return DecodePin(image);
        case FieldKind::SmsText:
            return DecodeSmsText(bytes);
        case FieldKind::ByteList:
            // Each byte becomes one int from 0 to 255.
            return std::vector<int>(bytes, bytes + entry.bytes.length);
        case FieldKind::Byte:
        case FieldKind::SignedByte:
        case FieldKind::Word:
        case FieldKind::Checksum:
            return DecodeNumber(image, entry);
    }
    // Reached only for a kind outside the enum; the result is the variant's default, int 0.
    return {};
}

std::string TextAsEdited(const ConfigImage& image, const FieldEntry& entry) {
    if (entry.kind == FieldKind::SmsText) {
        return DecodeSmsTextForEditing(image.data() + entry.bytes.offset);
    }
    // std::get throws std::bad_variant_access when the field's value is not text, so callers must
    // pass a PhoneNumber or Pin entry here.
    return std::get<std::string>(DecodeField(image, entry));
}

int NumberAsEdited(const ConfigImage& image, const FieldEntry& entry) {
    const int value = DecodeNumber(image, entry);
    // For example, t2_low stored as 121 lies above its limit of 120 and is shown as its default,
    // 20.
    return IsWithinLimits(entry, value) ? value : entry.shownOutside;
}

void StoreNumber(ConfigImage& image, const FieldEntry& entry, int value) {
    std::uint8_t* bytes = image.data() + entry.bytes.offset;
    // A Byte keeps only the low eight bits of value, so the caller must keep it within limits. A
    // ByteList or Checksum entry leaves the image untouched.
    switch (entry.kind) {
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

StoreStatus StoreTypedValue(ConfigImage& image, const FieldEntry& entry, std::string_view text) {
    // A field that is not unit-settable, or a ByteList or Checksum, falls through to NotSettable
    // without touching the image.
    if (entry.unitSettable) {
        switch (entry.kind) {
            case FieldKind::PhoneNumber:
                return StorePhoneNumber(image, entry, text);
            case FieldKind::Pin:
                return StorePinText(image, entry, text);
            case FieldKind::SmsText:
                return StoreSmsText(image, entry, text);
            case FieldKind::Byte:
            case FieldKind::SignedByte:
            case FieldKind::Word:
                return StoreNumberText(image, entry, text);
            case FieldKind::ByteList:
            case FieldKind::Checksum:
                break;
        }
    }
    return {StoreError::NotSettable, Tr("not a field a unit can set")};
}

}  // namespace telikon
