/*
 * Applies one cell of a units-table row to a configuration image, by column name. The cell's text
 * is checked before anything is written, and problems come back as a message. Telephone columns,
 * SMS text columns and numeric columns each have a lookup table giving the field or the allowed
 * range; "pin" is handled alone. An empty cell leaves the template's value. IsUnitField answers
 * whether a column is one these tables know.
 */
#include "UnitFields.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "Cp1250.h"
#include "ImageLayout.h"
#include "PhoneNumber.h"
#include "Pin.h"
#include "SmsText.h"

namespace telikon::station {

namespace {

constexpr std::size_t kSmsBytes = field::kSmsFieldSize;

struct PhoneField {
    std::string_view column;
    std::size_t offset;
};
// Column name to the image offset where its encoded number is written.
constexpr std::array<PhoneField, 4> kPhones{{{"smsc", field::kSmsc},
                                             {"phone1", field::kPhone1},
                                             {"phone2", field::kPhone2},
                                             {"phone3", field::kPhone3}}};

// Text columns reuse PhoneField only for its column and offset pair.
constexpr std::array<PhoneField, 5> kTexts{{{"sms_l1_off", field::kSmsL1Off},
                                            {"sms_l1_on", field::kSmsL1On},
                                            {"sms_l2_off", field::kSmsL2Off},
                                            {"sms_l2_on", field::kSmsL2On},
                                            {"sms_report", field::kSmsReport}}};

struct NumberField {
    std::string_view column;
    int min;
    int max;
};
// Inclusive ranges. report_period fits two bytes and sms_limit one, matching how StoreNumber
// writes them.
constexpr std::array<NumberField, 7> kNumbers{
    {{"gsm_network", 0, limit::kMaxGsmNetwork},
     {"report_period", 0, 65535},
     {"sms_limit", 0, 255},
     {"t1_low", limit::kThresholdMin, limit::kThresholdMax},
     {"t1_high", limit::kThresholdMin, limit::kThresholdMax},
     {"t2_low", limit::kThresholdMin, limit::kThresholdMax},
     {"t2_high", limit::kThresholdMin, limit::kThresholdMax}}};

// A linear search by column name, with null for a column the table does not hold.
template <std::size_t N, typename Field>
const Field* Find(const std::array<Field, N>& fields, std::string_view column) {
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [column](const Field& f) { return f.column == column; });
    return found == fields.end() ? nullptr : &*found;
}

// Accepts one leading '+', which from_chars does not. "+12" gives 12. "12a" fails because parsing
// stops early, "+" and "" fail because nothing is left to parse, and a number too large for int
// fails through from_chars' error.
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

void StoreNumber(ConfigImage& image, std::string_view column, int value) {
    // For two-byte fields the low byte comes first: report_period 300 stores 44 (0x2C) and then 1.
    const auto byte = static_cast<std::uint8_t>(value & 0xFF);
    if (column == "gsm_network") {
        image[field::kGsmNetwork] = byte;
    } else if (column == "report_period") {
        image[field::kReportPeriodLow] = byte;
        image[field::kReportPeriodHigh] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    } else if (column == "sms_limit") {
        image[field::kSmsLimit] = byte;
    } else if (column == "t1_low") {
        image[field::kT1Low] = byte;
    } else if (column == "t1_high") {
        image[field::kT1High] = byte;
    } else if (column == "t2_low") {
        image[field::kT2Low] = byte;
    } else if (column == "t2_high") {
        image[field::kT2High] = byte;
    }
}

}  // namespace

bool IsUnitField(std::string_view column) {
    return column == "pin" || Find(kPhones, column) != nullptr || Find(kTexts, column) != nullptr ||
           Find(kNumbers, column) != nullptr;
}

std::optional<std::string> ApplyUnitField(ConfigImage& image, std::string_view column,
                                          std::string_view value) {
    // An empty cell is not an error: the template's value stays.
    if (value.empty()) {
        return std::nullopt;
    }
    if (const PhoneField* phone = Find(kPhones, column)) {
        // Converted to Windows-1250 first, so the length limit counts the bytes as stored.
        const std::string bytes = Utf8ToCp1250(value);
        if (bytes.size() > limit::kPhoneTextLength || !IsEncodablePhoneNumber(bytes)) {
            return "not a telephone number (up to 14 characters: digits, a leading + or *)";
        }
        EncodePhoneNumber(bytes, image.data() + phone->offset);
        return std::nullopt;
    }
    if (column == "pin") {
        // size() counts bytes, and every one must be an ASCII digit.
        if (value.size() > field::kPin.length ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return "a PIN is up to 4 digits";
        }
        StorePin(image, value);
        return std::nullopt;
    }
    if (const PhoneField* text = Find(kTexts, column)) {
        const std::string bytes = SmsStorableBytes(value);
        // Encoded on a copy of the field: the bytes after the text keep their values, as in the
        // editor, and a bad text changes nothing.
        std::array<std::uint8_t, kSmsBytes> scratch{};
        std::copy_n(image.begin() + text->offset, kSmsBytes, scratch.begin());
        const SmsEncodeResult result = EncodeSmsText(bytes, scratch.data());
        // Both the stored length and the encoder's own result are checked, and either one refuses
        // the text.
        if (SmsStoredLength(bytes) > kSmsBytes || result == SmsEncodeResult::TooLong) {
            return "too long: at most 40 characters, a $nnn code counting as one";
        }
        if (result == SmsEncodeResult::IncompleteCode) {
            return "a $ must be followed by three digits";
        }
        // The scratch copy is written back only here, after every check has passed.
        std::copy(scratch.begin(), scratch.end(), image.begin() + text->offset);
        return std::nullopt;
    }
    if (const NumberField* number = Find(kNumbers, column)) {
        const std::optional<int> parsed = ParseInteger(value);
        // An unparsable cell and an out-of-range value get the same message, which names the
        // inclusive range.
        if (!parsed || *parsed < number->min || *parsed > number->max) {
            return "not a whole number from " + std::to_string(number->min) + " to " +
                   std::to_string(number->max);
        }
        StoreNumber(image, column, *parsed);
        return std::nullopt;
    }
    // Reached for "pin"-less, unknown columns, which IsUnitField would have rejected.
    return "not a field a unit can set";
}

}  // namespace telikon::station
