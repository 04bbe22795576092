/*
 * Turns a configuration image into readable and machine forms. DescribeImage walks the image once
 * into a fixed list of ReportItems. Each item holds a section, a label, a display value, the bytes
 * it comes from and the bits of them it accounts for. FormatReport prints that list as aligned
 * sections, dropping items for unnamed bits that are all zero. DiffImages describes two images,
 * pairs their items by position, then names any differing bits that no changed item accounts for.
 * ImageToJson gives the stored values raw rather than their display forms.
 */
#include "ConfigReport.h"

#include <array>
#include <cstdio>
#include <sstream>

#include "Checksum.h"
#include "PhoneNumber.h"
#include "Pin.h"
#include "SmsText.h"

namespace telikon::cli {
namespace {

const char* YesNo(bool on) {
    return on ? "tak" : "nie";
}

// Pads to `digits` hex digits: Hex(0xAB, 4) gives "0x00AB" and Hex(0x1F, 2) gives "0x1F". The
// 8-byte buffer holds the prefix, four digits and the terminator.
std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// A number that decodes to nothing is shown as "(brak)" rather than as an empty value.
std::string Phone(const ConfigImage& image, std::size_t offset) {
    const std::string text = DecodePhoneNumber(&image[offset]);
    return text.empty() ? "(brak)" : text;
}

// An SMS text in the display form the editor shows, quoted; control characters, quotes and
// backslashes escaped so that nothing stored in a file can drive the terminal.
std::string QuotedSmsText(const ConfigImage& image, std::size_t offset) {
    std::string quoted = "\"";
    for (const char c : DecodeSmsTextForEditing(&image[offset])) {
        // Compared as unsigned so that bytes of 0x80 and above, such as the parts of UTF-8
        // letters, pass through unchanged; as a signed char they would fall below 0x20 and be
        // escaped.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            // A newline, for example, becomes the four characters \x0A.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// Reads the byte as two's complement: 0xF6 gives -10 and 0x7F gives 127.
int Signed(const ConfigImage& image, std::size_t offset) {
    return static_cast<std::int8_t>(image[offset]);
}

std::string Threshold(const ConfigImage& image, std::size_t offset, int editorDefault) {
    const int value = Signed(image, offset);
    std::string text = std::to_string(value) + " °C";
    // An out-of-range threshold is still shown as stored, followed by a note of the value the
    // editor would show instead, editorDefault.
    if (value < limit::kThresholdMin || value > limit::kThresholdMax) {
        text += " (poza -40...120, edytor pokaże " + std::to_string(editorDefault) + ")";
    }
    return text;
}

unsigned ReportPeriod(const ConfigImage& image) {
    // Little-endian across two bytes: low 44 and high 1 give 44 + 256 = 300 minutes.
    return image[field::kReportPeriodLow] + 256u * image[field::kReportPeriodHigh];
}

// The phone bits of a flag byte, with "DOWOLNY" where the byte has the any-number bit.
std::string PhoneBits(std::uint8_t byte, bool withAnyNumber) {
    std::string text = std::string("1 ") + YesNo(byte & mask::kPhone1) + ", 2 " +
                       YesNo(byte & mask::kPhone2) + ", 3 " + YesNo(byte & mask::kPhone3);
    if (withAnyNumber) {
        text += std::string(", DOWOLNY ") + YesNo(byte & mask::kAnyNumber);
    }
    return text;
}

std::string InputLineBits(std::uint8_t byte) {
    return std::string("WL ") + YesNo(byte & mask::kReportOnSwitchOn) + ", WYL " +
           YesNo(byte & mask::kReportOnSwitchOff) + ", numer 1 " +
           YesNo(byte & mask::kNotifyPhone1) + ", numer 2 " + YesNo(byte & mask::kNotifyPhone2) +
           ", numer 3 " + YesNo(byte & mask::kNotifyPhone3);
}

std::string InputLineName(int line) {
    switch (line) {
        case 1:
        case 2:
            return "Linia L" + std::to_string(line);
        case 9:
            return "Linia 9/T1";
        case 10:
            return "Linia 10/T2";
        default:
            return "Linia " + std::to_string(line);
    }
}

// Collects ReportItems in the order they are added, each tagged with the section last set by
// Section. Items added before the first Section call have an empty section. It holds a reference
// to the image, so it must not outlive it, and Take leaves it empty.
class ItemList {
  public:
    explicit ItemList(const ConfigImage& image) : image_(image) {}

    void Section(std::string name) { section_ = std::move(name); }

    // `mask` is the set of bits in `bytes` that the item accounts for; DiffImages marks them as
    // explained when the value changes. A whole-byte item uses 0xFF.
    void Add(std::string label, std::string value, ByteRange bytes, std::uint8_t mask = 0xFF) {
        items_.push_back({section_, std::move(label), std::move(value), bytes, mask, false});
    }
    void AddFlag(std::string label, std::size_t offset, std::uint8_t mask) {
        Add(std::move(label), YesNo(image_[offset] & mask), {offset, 1}, mask);
    }
    // The bits of a flag byte that no field names.
    void AddUnnamedBits(std::string owner, std::size_t offset, std::uint8_t namedBits) {
        // Takes the complement of the named bits: named 0x1F leaves 0xE0, and a byte of 0x25 then
        // shows as "0x20". The true onlyWhenSet lets FormatReport drop the item while those bits
        // are all zero, yet DiffImages still pairs and compares it.
        const std::uint8_t unnamed = static_cast<std::uint8_t>(~namedBits);
        items_.push_back({section_,
                          owner + ", bity bez znaczenia",
                          Hex(image_[offset] & unnamed, 2),
                          {offset, 1},
                          unnamed,
                          true});
    }

    std::vector<ReportItem> Take() { return std::move(items_); }

  private:
    const ConfigImage& image_;
    std::string section_;
    std::vector<ReportItem> items_;
};

// Each mask holds every bit of its byte that some item names. AddUnnamedBits reports the rest, and
// the masks passed to Add cover the named bits for DiffImages.
constexpr std::uint8_t kFunctionsANamed = mask::kSmsLimitActive | mask::kPeriodicReportActive |
                                          mask::kThermostatT1Active | mask::kThermostatT2Active;
constexpr std::uint8_t kFunctionsBNamed = mask::kOutputRetention | mask::kP1BlockedByL1 |
                                          mask::kCarriedThrough | mask::kP1PulseAfterClip |
                                          mask::kReportT1Crossings | mask::kReportT2Crossings;
constexpr std::uint8_t kPhoneBits = mask::kPhone1 | mask::kPhone2 | mask::kPhone3;
constexpr std::uint8_t kInputLineNamed = mask::kNotifyPhone1 | mask::kNotifyPhone2 |
                                         mask::kNotifyPhone3 | mask::kReportOnSwitchOn |
                                         mask::kReportOnSwitchOff;

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx). "Ogólne" is 7 bytes but has
// width 6, so labels with Polish letters still line up.
std::size_t DisplayWidth(const std::string& utf8) {
    std::size_t width = 0;
    for (const char c : utf8) {
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return width;
}

// "0-2, 250, 480-489"
std::string OffsetRanges(const std::vector<std::size_t>& offsets) {
    std::string text;
    for (std::size_t i = 0; i < offsets.size();) {
        std::size_t j = i;
        while (j + 1 < offsets.size() && offsets[j + 1] == offsets[j] + 1) {
            ++j;
        }
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(offsets[i]);
        if (j > i) {
            text += "-" + std::to_string(offsets[j]);
        }
        i = j + 1;
    }
    return text;
}

}  // namespace

// Adds every item unconditionally and in a fixed order, and the input-line loop always runs
// kInputLineCount times. Two images therefore always give lists of the same length whose items
// match by position, which DiffImages relies on. The checksum comes before the first Section call,
// so it has no section.
std::vector<ReportItem> DescribeImage(const ConfigImage& image) {
    using namespace field;
    ItemList items(image);

    // Shows the stored checksum together with whether it agrees with the one computed from the
    // image, so a mismatch is visible without the image being rejected.
    items.Add("Suma kontrolna",
              Hex(StoredImageChecksum(image), 4) +
                  (ImageChecksumMatches(image) ? " (zgodna)" : " (niezgodna)"),
              {kChecksumHigh, 2});

    items.Section("Ustawienia ogólne");
    items.Add("SMSC", Phone(image, kSmsc), {kSmsc, kPhoneFieldSize});
    items.Add("Numer 1", Phone(image, kPhone1), {kPhone1, kPhoneFieldSize});
    items.Add("Numer 2", Phone(image, kPhone2), {kPhone2, kPhoneFieldSize});
    items.Add("Numer 3", Phone(image, kPhone3), {kPhone3, kPhoneFieldSize});
    const std::string pin = DecodePin(image);
    items.Add("Numer PIN", pin.empty() ? "(brak)" : pin, kPin);
    const int network = image[kGsmNetwork];
    // Zero means automatic selection. A value over kMaxGsmNetwork is shown as stored, with a note
    // of what the editor would show.
    items.Add("Nr sieci GSM",
              network == 0 ? "0 (wybór automatyczny)"
              : network > limit::kMaxGsmNetwork
                  ? std::to_string(network) + " (poza 0...99, edytor pokaże 0)"
                  : std::to_string(network),
              {kGsmNetwork, 1});
    items.AddFlag("Raport okresowy, aktywny", kFunctionsA, mask::kPeriodicReportActive);
    items.Add("Raport okresowy, okres", std::to_string(ReportPeriod(image)) + " minut",
              {kReportPeriodLow, 2});
    items.AddFlag("Ograniczenie SMS, aktywne", kFunctionsA, mask::kSmsLimitActive);
    items.Add("Ograniczenie SMS, max", std::to_string(image[kSmsLimit]) + " SMS między raportami",
              {kSmsLimit, 1});
    items.AddFlag("Termostat T1/P1 (grzanie), aktywny", kFunctionsA, mask::kThermostatT1Active);
    items.Add("Termostat T1/P1, TL", Threshold(image, kT1Low, limit::kDefaultT1Low), {kT1Low, 1});
    items.Add("Termostat T1/P1, TH", Threshold(image, kT1High, limit::kDefaultT1High),
              {kT1High, 1});
    items.AddFlag("Raportowanie przekroczenia progów T1", kFunctionsB, mask::kReportT1Crossings);
    items.AddFlag("Blokowanie P1 wejściem L1", kFunctionsB, mask::kP1BlockedByL1);
    items.AddFlag("Gener. impulsu P1 po odebraniu CLIP", kFunctionsB, mask::kP1PulseAfterClip);
    items.AddFlag("Termostat T2/P2, aktywny", kFunctionsA, mask::kThermostatT2Active);
    items.Add("Termostat T2/P2, TL", Threshold(image, kT2Low, limit::kDefaultT2Low), {kT2Low, 1});
    items.Add("Termostat T2/P2, TH", Threshold(image, kT2High, limit::kDefaultT2High),
              {kT2High, 1});
    items.AddFlag("Raportowanie przekroczenia progów T2", kFunctionsB, mask::kReportT2Crossings);
    items.AddFlag("Remanencja wyjść, aktywna", kFunctionsB, mask::kOutputRetention);
    items.AddFlag("Bit ukryty (bajt 511, 0x04)", kFunctionsB, mask::kCarriedThrough);
    items.AddUnnamedBits("Bajt 510", kFunctionsA, kFunctionsANamed);
    items.AddUnnamedBits("Bajt 511", kFunctionsB, kFunctionsBNamed);

    items.Section("Linie meldunkowe");
    for (int line = 1; line <= static_cast<int>(kInputLineCount); ++line) {
        const std::size_t offset = InputLineOffset(line);
        // Each line's byte yields two items: the named bits under kInputLineNamed and, shown only
        // when set, the remaining bits.
        items.Add(InputLineName(line), InputLineBits(image[offset]), {offset, 1}, kInputLineNamed);
        items.AddUnnamedBits(InputLineName(line), offset, kInputLineNamed);
    }

    items.Section("Teksty wiadomości SMS");
    // The order of this table is the order in which the report and the diff show the texts.
    const std::pair<const char*, std::size_t> texts[] = {
        {"L1 - WŁĄCZENIE", kSmsL1On}, {"L1 - wyłączenie", kSmsL1Off},
        {"L2 - WŁĄCZENIE", kSmsL2On}, {"L2 - wyłączenie", kSmsL2Off},
        {"RAPORT", kSmsReport},
    };
    for (const auto& [label, offset] : texts) {
        items.Add(label, QuotedSmsText(image, offset), {offset, kSmsFieldSize});
    }

    items.Section("Ustawienia raportów i sterowania");
    items.Add("Raport wysyłany na numery telefonów", PhoneBits(image[kReportRecipients], false),
              {kReportRecipients, 1}, kPhoneBits);
    items.AddUnnamedBits("Raport wysyłany", kReportRecipients, kPhoneBits);
    items.Add("Odbieranie CLIP i raport na żądanie dla telefonów",
              PhoneBits(image[kClipFlags], true), {kClipFlags, 1}, kPhoneBits | mask::kAnyNumber);
    items.AddFlag("Ignoruj stan wejść przy starcie programu", kClipFlags,
                  mask::kIgnoreInputsAtStart);
    items.AddUnnamedBits("Odbieranie CLIP", kClipFlags,
                         kPhoneBits | mask::kAnyNumber | mask::kIgnoreInputsAtStart);
    items.Add("Sterowanie SMS z numerów telefonów", PhoneBits(image[kSmsControl], true),
              {kSmsControl, 1}, kPhoneBits | mask::kAnyNumber);
    items.AddUnnamedBits("Sterowanie SMS", kSmsControl, kPhoneBits | mask::kAnyNumber);

    return items.Take();
}

std::string FormatReport(const ConfigImage& image) {
    std::vector<ReportItem> items = DescribeImage(image);
    // Drops only the onlyWhenSet items whose masked bits are zero in every byte of their range;
    // every other item is kept even when it is zero.
    std::erase_if(items, [&image](const ReportItem& item) {
        bool anySet = false;
        for (std::size_t k = item.bytes.offset; k < item.bytes.end(); ++k) {
            anySet = anySet || (image[k] & item.mask) != 0;
        }
        return item.onlyWhenSet && !anySet;
    });
    std::ostringstream out;
    std::string section;
    for (const ReportItem& item : items) {
        // Items of one section are contiguous by construction, so a header is printed at each
        // change. The leading checksum item has no section and prints no header, because `section`
        // starts empty.
        if (item.section != section) {
            section = item.section;
            out << "\n" << section << "\n";
        }
        std::size_t width = 0;  // the values of a section line up
        for (const ReportItem& other : items) {
            if (other.section == section) {
                width = std::max(width, DisplayWidth(other.label));
            }
        }
        // Pads to one space past the widest label in the section. With "SMSC" (4) and "Numer PIN"
        // (9) in one section, "SMSC:" gets 6 spaces and "Numer PIN:" gets 1. Items without a
        // section are not indented.
        out << (section.empty() ? "" : "  ") << item.label << ":"
            << std::string(width - DisplayWidth(item.label) + 1, ' ') << item.value << "\n";
    }
    return out.str();
}

// Gives the stored values, not their display forms. Thresholds are signed numbers, flag bytes and
// input lines are raw bytes, and the checksum is taken as stored without checking it. SMS texts go
// through DecodeSmsText rather than the editor form. ordered_json keeps the keys in the order they
// are written.
nlohmann::ordered_json ImageToJson(const ConfigImage& image) {
    using namespace field;
    nlohmann::ordered_json json;
    json["gsm_network"] = image[kGsmNetwork];
    json["pin"] = DecodePin(image);
    json["smsc"] = DecodePhoneNumber(&image[kSmsc]);
    json["phone1"] = DecodePhoneNumber(&image[kPhone1]);
    json["phone2"] = DecodePhoneNumber(&image[kPhone2]);
    json["phone3"] = DecodePhoneNumber(&image[kPhone3]);
    json["sms_l1_off"] = DecodeSmsText(&image[kSmsL1Off]);
    json["sms_l1_on"] = DecodeSmsText(&image[kSmsL1On]);
    json["sms_l2_off"] = DecodeSmsText(&image[kSmsL2Off]);
    json["sms_l2_on"] = DecodeSmsText(&image[kSmsL2On]);
    json["sms_report"] = DecodeSmsText(&image[kSmsReport]);
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (int line = 1; line <= static_cast<int>(kInputLineCount); ++line) {
        lines.push_back(image[InputLineOffset(line)]);
    }
    json["input_lines"] = std::move(lines);
    json["report_recipients"] = image[kReportRecipients];
    json["report_period"] = ReportPeriod(image);
    json["clip_flags"] = image[kClipFlags];
    json["t1_low"] = Signed(image, kT1Low);
    json["t1_high"] = Signed(image, kT1High);
    json["sms_control"] = image[kSmsControl];
    json["t2_low"] = Signed(image, kT2Low);
    json["t2_high"] = Signed(image, kT2High);
    json["sms_limit"] = image[kSmsLimit];
    json["functions_a"] = image[kFunctionsA];
    json["functions_b"] = image[kFunctionsB];
    json["checksum"] = StoredImageChecksum(image);
    return json;
}

std::vector<std::string> DiffImages(const ConfigImage& before, const ConfigImage& after) {
    const std::vector<ReportItem> itemsBefore = DescribeImage(before);
    const std::vector<ReportItem> itemsAfter = DescribeImage(after);
    // Holds one mask per image byte, zero at the start, of the bits covered by items whose value
    // changed.
    std::array<std::uint8_t, kImageSize> explained{};  // bits whose difference a line shows
    std::vector<std::string> lines;
    // Indexing itemsAfter with i holds because DescribeImage gives both lists the same length and
    // order.
    for (std::size_t i = 0; i < itemsBefore.size(); ++i) {
        const ReportItem& a = itemsBefore[i];
        const ReportItem& b = itemsAfter[i];
        // Only the display text is compared. Bytes that differ without changing an item's value
        // stay unexplained and end up in the byte list below.
        if (a.value == b.value) {
            continue;
        }
        lines.push_back(a.label + ": " + a.value + " -> " + b.value);
        for (std::size_t k = a.bytes.offset; k < a.bytes.end(); ++k) {
            explained[k] |= a.mask;
        }
    }
    std::vector<std::size_t> others;
    for (std::size_t k = 0; k < kImageSize; ++k) {
        // A byte counts when one of its differing bits lies outside every changed item's mask;
        // this includes bytes that no item covers at all.
        if (((before[k] ^ after[k]) & ~explained[k]) != 0) {
            others.push_back(k);
        }
    }
    if (!others.empty()) {
        // The offsets were pushed in ascending order, as OffsetRanges needs.
        lines.push_back("Inne różniące się bajty: " + OffsetRanges(others) + " (razem " +
                        std::to_string(others.size()) + ")");
    }
    return lines;
}

}  // namespace telikon::cli
