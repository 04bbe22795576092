#pragma once

// Every field of the configuration image that the tool names, in one table: its key, where it
// lives, what kind of value it holds, the range the editors take and how it is decoded and
// stored. The report, the JSON form, the units table and the editors' limits all read it.

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ConfigImage.h"
#include "ImageLayout.h"
#include "Status.h"

namespace telikon {

enum class FieldKind {
    PhoneNumber,  // text: digits after an optional "+" or "*"
    Pin,          // text: up to four digits
    SmsText,      // text: the display form, "$ddd" for a code
    Byte,         // whole number: one byte
    SignedByte,   // whole number: one byte, two's complement
    Word,         // whole number: two bytes, the low one first
    ByteList,     // one whole number per byte
    Checksum,     // whole number: two bytes, the high one first; computed, never typed
};

struct FieldEntry {
    std::string_view key;  // as `telikon show --json` names it; a units table's column
    FieldKind kind;
    ByteRange bytes;
    // Whole numbers: the range the editors take, and what they show instead of a stored value
    // outside it.
    int min = 0;
    int max = 0;
    int shownOutside = 0;
    // Texts: the characters typed (PIN, telephone number) or bytes stored (SMS text), at most.
    std::size_t maxLength = 0;
    bool unitSettable = false;  // a typed value can be stored: a units table may set it
};

namespace catalogue_detail {

constexpr FieldEntry Text(std::string_view key, FieldKind kind, ByteRange bytes,
                          std::size_t maxLength) {
    return {key, kind, bytes, 0, 0, 0, maxLength, true};
}

constexpr FieldEntry Number(std::string_view key, FieldKind kind, ByteRange bytes, int min, int max,
                            int shownOutside = 0) {
    return {key, kind, bytes, min, max, shownOutside, 0, true};
}

// Shown, but set only by the editors' check boxes or by the tool itself.
constexpr FieldEntry ShownOnly(std::string_view key, FieldKind kind, ByteRange bytes) {
    return {key, kind, bytes, 0, 0, 0, 0, false};
}

}  // namespace catalogue_detail

// In the order `telikon show --json` prints them.
inline constexpr auto kFieldCatalogue = [] {
    using namespace catalogue_detail;
    using namespace field;
    using K = FieldKind;
    constexpr std::size_t kPhoneTyped = 14;  // characters a telephone number is typed in
    return std::array{
        Number("gsm_network", K::Byte, {kGsmNetwork, 1}, 0, 99),  // 0: automatic selection
        Text("pin", K::Pin, kPin, kPin.length),
        Text("smsc", K::PhoneNumber, {kSmsc, kPhoneFieldSize}, kPhoneTyped),
        Text("phone1", K::PhoneNumber, {kPhone1, kPhoneFieldSize}, kPhoneTyped),
        Text("phone2", K::PhoneNumber, {kPhone2, kPhoneFieldSize}, kPhoneTyped),
        Text("phone3", K::PhoneNumber, {kPhone3, kPhoneFieldSize}, kPhoneTyped),
        Text("sms_l1_off", K::SmsText, {kSmsL1Off, kSmsFieldSize}, kSmsFieldSize),
        Text("sms_l1_on", K::SmsText, {kSmsL1On, kSmsFieldSize}, kSmsFieldSize),
        Text("sms_l2_off", K::SmsText, {kSmsL2Off, kSmsFieldSize}, kSmsFieldSize),
        Text("sms_l2_on", K::SmsText, {kSmsL2On, kSmsFieldSize}, kSmsFieldSize),
        Text("sms_report", K::SmsText, {kSmsReport, kSmsFieldSize}, kSmsFieldSize),
        ShownOnly("input_lines", K::ByteList, {kInputLineFirst, kInputLineCount}),
        Number("report_recipients", K::Byte, {kReportRecipients, 1}, 0, 255),
        Number("report_period", K::Word, kReportPeriod, 0, 65535),  // minutes
        Number("clip_flags", K::Byte, {kClipFlags, 1}, 0, 255),
        // Degrees Celsius; a stored threshold outside the range is shown as the default.
        Number("t1_low", K::SignedByte, {kT1Low, 1}, -40, 120, 5),
        Number("t1_high", K::SignedByte, {kT1High, 1}, -40, 120, 10),
        Number("sms_control", K::Byte, {kSmsControl, 1}, 0, 255),
        Number("t2_low", K::SignedByte, {kT2Low, 1}, -40, 120, 20),
        Number("t2_high", K::SignedByte, {kT2High, 1}, -40, 120, 28),
        Number("sms_limit", K::Byte, {kSmsLimit, 1}, 0, 255),  // SMS between two reports
        Number("functions_a", K::Byte, {kFunctionsA, 1}, 0, 255),
        Number("functions_b", K::Byte, {kFunctionsB, 1}, 0, 255),
        ShownOnly("checksum", K::Checksum, {kChecksumHigh, 2}),
    };
}();

// The field named `key`, for code that names it: an unknown key does not compile.
consteval const FieldEntry& CatalogueField(std::string_view key) {
    for (const FieldEntry& entry : kFieldCatalogue) {
        if (entry.key == key) {
            return entry;
        }
    }
    throw std::logic_error("no such field");
}

// The whole-number fields that both the report and the general settings editor name.
namespace catalogue {
inline constexpr const FieldEntry& kGsmNetwork = CatalogueField("gsm_network");
inline constexpr const FieldEntry& kReportPeriod = CatalogueField("report_period");
inline constexpr const FieldEntry& kSmsLimit = CatalogueField("sms_limit");
inline constexpr const FieldEntry& kT1Low = CatalogueField("t1_low");
inline constexpr const FieldEntry& kT1High = CatalogueField("t1_high");
inline constexpr const FieldEntry& kT2Low = CatalogueField("t2_low");
inline constexpr const FieldEntry& kT2High = CatalogueField("t2_high");
}  // namespace catalogue

// The field named `key`, for keys read at run time; null for none.
const FieldEntry* FindField(std::string_view key);

// A field's value as `telikon show --json` prints it: a whole number, a text (single-byte
// characters, all ASCII) or, for the input lines, one number per byte.
using FieldValue = std::variant<int, std::string, std::vector<int>>;
FieldValue DecodeField(const ConfigImage& image, const FieldEntry& entry);

// A text field's value as its editor shows it: as DecodeField, except that an SMS text is in
// the form its editor shows (a stored "$" written as its code, so that it cannot be taken for
// the start of one).
std::string TextAsEdited(const ConfigImage& image, const FieldEntry& entry);

// A whole-number field's value as stored.
int DecodeNumber(const ConfigImage& image, const FieldEntry& entry);

// True when `value` lies in the range the editors take for `entry`.
constexpr bool IsWithinLimits(const FieldEntry& entry, int value) {
    return value >= entry.min && value <= entry.max;
}

// What the editors show for a whole-number field: the stored value, or the field's default
// when the stored one lies outside the range.
int NumberAsEdited(const ConfigImage& image, const FieldEntry& entry);

// Stores `value` (within the field's limits, checked by the caller) into a whole-number field.
void StoreNumber(ConfigImage& image, const FieldEntry& entry, int value);

// Why a typed value was not stored. The reason says it in plain words, with the field's limits.
enum class StoreError {
    None,
    NotSettable,        // the field takes no typed value (a list of bytes, the checksum)
    NotANumber,         // not a whole number within the field's limits
    NotAPhoneNumber,    // too long, or other characters than digits after a leading + or *
    NotAPin,            // too long, or other characters than digits
    SmsTooLong,         // more characters than the field holds, a $nnn code counting as one
    SmsIncompleteCode,  // a $ not followed by three digits
};
using StoreStatus = Status<StoreError>;

// Checks `text` (UTF-8, as typed: a whole number in decimal, a telephone number, a PIN, an SMS
// text in display form) by the editors' rules for `entry` and stores it as the editors store it.
// A bad value leaves the image as it was.
StoreStatus StoreTypedValue(ConfigImage& image, const FieldEntry& entry, std::string_view text);

}  // namespace telikon
