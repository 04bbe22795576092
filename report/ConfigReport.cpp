/*
 * Describes a configuration image as a list of labelled report items, each tied to the byte range
 * and bit mask it comes from. From that list it builds a text report, a JSON view and a list of
 * differences. DescribeImage fills an ItemList section by section and adds, for each flag byte, an
 * extra item for the bits no field names. ShownItems then drops those extra items where the bits
 * are clear. FormatReport aligns the values within each section, and CompareImages pairs the items
 * of two images by position, marks the bits each changed line explains, and lists any other
 * differing bytes as offset ranges.
 */
#include "ConfigReport.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <variant>

#include "Checksum.h"
#include "FieldCatalogue.h"

namespace telikon::report {
namespace {

const char* YesNo(bool on) {
    return on ? "tak" : "nie";
}

// Writes 0x followed by at least `digits` uppercase hex digits; 0x1A2B with 4 digits takes 6
// characters plus the terminator. snprintf truncates anything that does not fit the 8-byte buffer.
std::string Hex(unsigned value, int digits) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string TextOrNone(const ConfigImage& image, const FieldEntry& entry) {
    const std::string text = TextAsEdited(image, entry);
    return text.empty() ? "(brak)" : text;
}

// An SMS text in the display form the editor shows, quoted; control characters, quotes and
// backslashes escaped so that nothing stored in a file can drive the terminal.
std::string QuotedSmsText(const ConfigImage& image, const FieldEntry& entry) {
    std::string quoted = "\"";
    for (const char c : TextAsEdited(image, entry)) {
        const auto byte = static_cast<unsigned char>(c);
        // A quote or backslash gets a backslash in front of it. Bytes 0x00 to 0x1F and 0x7F become
        // \xHH, so a newline becomes \x0A. Bytes from 0x80 up pass through unchanged, which keeps
        // UTF-8 text whole.
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// What the editor shows instead of a stored number outside its range, when it is.
std::string OutsideNote(const FieldEntry& entry, int value) {
    // Empty when the value is within the entry's limits. Otherwise the note names the range and
    // the shownOutside value the editor displays instead.
    if (IsWithinLimits(entry, value)) {
        return "";
    }
    return " (poza " + std::to_string(entry.min) + "..." + std::to_string(entry.max) +
           ", edytor pokaże " + std::to_string(entry.shownOutside) + ")";
}

std::string Threshold(const ConfigImage& image, const FieldEntry& entry) {
    const int value = DecodeNumber(image, entry);
    return std::to_string(value) + " °C" + OutsideNote(entry, value);
}

std::string GsmNetwork(const ConfigImage& image, const FieldEntry& entry) {
    const int network = DecodeNumber(image, entry);
    // Network 0 gets its own note and is not checked against the limits.
    return std::to_string(network) +
           (network == 0 ? " (wybór automatyczny)" : OutsideNote(entry, network));
}

// Flag bytes are decoded as numbers and narrowed to their low 8 bits.
std::uint8_t FlagByte(const ConfigImage& image, const FieldEntry& entry) {
    return static_cast<std::uint8_t>(DecodeNumber(image, entry));
}

// The phone bits of a flag byte, with "DOWOLNY" where the byte has the any-number bit.
std::string PhoneBits(std::uint8_t byte, bool withAnyNumber) {
    // Each bit is tested against its own mask, and YesNo takes any nonzero result as true.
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

// Collects report items in order and stamps each with the section most recently set, so Section
// must be called before the items it heads. Items added before the first Section call have an
// empty section.
class ItemList {
  public:
    explicit ItemList(const ConfigImage& image) : image_(image) {}

    void Section(std::string name) { section_ = std::move(name); }

    void Add(std::string label, std::string value, ByteRange bytes, std::uint8_t mask = 0xFF) {
        // Ordinary items are never flagged onlyWhenSet, so ShownItems keeps them whatever their
        // bits are.
        items_.push_back({section_, std::move(label), std::move(value), bytes, mask, false, {}});
    }
    // A field a page keeps private unless asked to show it, saying `withheld` in its place.
    void AddPrivate(std::string label, std::string value, ByteRange bytes, std::string withheld) {
        Add(std::move(label), std::move(value), bytes);
        // Relies on Add having just appended, so back() is this field's own item.
        items_.back().withheld = std::move(withheld);
    }
    void AddFlag(std::string label, const FieldEntry& entry, std::uint8_t mask) {
        Add(std::move(label), YesNo(FlagByte(image_, entry) & mask), entry.bytes, mask);
    }
    void AddThreshold(std::string label, const FieldEntry& entry) {
        Add(std::move(label), Threshold(image_, entry), entry.bytes);
    }
    // Fields each shown by `shown`, under their labels, in the order given.
    using Shown = std::string (*)(const ConfigImage&, const FieldEntry&);
    struct Labelled {
        const char* label;
        const FieldEntry& entry;
    };
    void AddFields(std::initializer_list<Labelled> fields, Shown shown) {
        for (const auto& [label, entry] : fields) {
            Add(label, shown(image_, entry), entry.bytes);
        }
    }
    // The bits of a flag byte that no field names.
    void AddUnnamedBits(std::string owner, std::size_t offset, std::uint8_t namedBits) {
        // The mask is the complement of the named bits. Named bits 0x0F leave 0xF0, and a byte of
        // 0x35 then shows 0x30.
        const std::uint8_t unnamed = static_cast<std::uint8_t>(~namedBits);
        // Flagged onlyWhenSet, so the item is left out of shown reports when all these bits are
        // clear. It still takes part in comparisons, which use DescribeImage directly.
        items_.push_back({section_,
                          owner + ", bity bez znaczenia",
                          Hex(image_[offset] & unnamed, 2),
                          {offset, 1},
                          unnamed,
                          true,
                          {}});
    }

    // Moves the items out instead of copying them. DescribeImage calls this once, as its last
    // step.
    std::vector<ReportItem> Take() { return std::move(items_); }

  private:
    // Held as a reference, so the image must outlive the list, as it does within DescribeImage.
    const ConfigImage& image_;
    std::string section_;
    std::vector<ReportItem> items_;
};

// The bits of each flag byte that some item names. AddUnnamedBits reports the rest.
constexpr std::uint8_t kFunctionsANamed = mask::kSmsLimitActive | mask::kPeriodicReportActive |
                                          mask::kThermostatT1Active | mask::kThermostatT2Active;
constexpr std::uint8_t kFunctionsBNamed = mask::kOutputRetention | mask::kP1BlockedByL1 |
                                          mask::kCarriedThrough | mask::kP1PulseAfterClip |
                                          mask::kReportT1Crossings | mask::kReportT2Crossings;
constexpr std::uint8_t kPhoneBits = mask::kPhone1 | mask::kPhone2 | mask::kPhone3;
constexpr std::uint8_t kInputLineNamed = mask::kNotifyPhone1 | mask::kNotifyPhone2 |
                                         mask::kNotifyPhone3 | mask::kReportOnSwitchOn |
                                         mask::kReportOnSwitchOff;

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx), so a two-byte letter such as
// "ś" counts as one column.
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
    // Offsets must be ascending. Each run of consecutive values collapses to first-last, so 0, 1,
    // 2, 250 gives "0-2, 250".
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

std::vector<ReportItem> DescribeImage(const ConfigImage& image) {
    constexpr const FieldEntry& functionsA = CatalogueField("functions_a");
    constexpr const FieldEntry& functionsB = CatalogueField("functions_b");
    constexpr const FieldEntry& reportRecipients = CatalogueField("report_recipients");
    constexpr const FieldEntry& clipFlags = CatalogueField("clip_flags");
    constexpr const FieldEntry& smsControl = CatalogueField("sms_control");
    constexpr const FieldEntry& inputLines = CatalogueField("input_lines");
    ItemList items(image);

    // The checksum is added before any Section call, so its section is empty. FormatReport prints
    // it without a heading or indent and follows its value with whether ImageChecksumMatches.
    constexpr const FieldEntry& checksum = CatalogueField("checksum");
    items.Add("Suma kontrolna",
              Hex(static_cast<unsigned>(DecodeNumber(image, checksum)), 4) +
                  (ImageChecksumMatches(image) ? " (zgodna)" : " (niezgodna)"),
              checksum.bytes);

    items.Section("Ustawienia ogólne");
    items.AddFields({{"SMSC", CatalogueField("smsc")},
                     {"Numer 1", CatalogueField("phone1")},
                     {"Numer 2", CatalogueField("phone2")},
                     {"Numer 3", CatalogueField("phone3")}},
                    TextOrNone);
    constexpr const FieldEntry& pin = CatalogueField("pin");
    // The real PIN is kept as the value, and a set or unset word is what a page shows while
    // keeping it private.
    items.AddPrivate("Numer PIN", TextOrNone(image, pin), pin.bytes,
                     TextAsEdited(image, pin).empty() ? "nieustawiony" : "ustawiony");
    items.Add("Nr sieci GSM", GsmNetwork(image, catalogue::kGsmNetwork),
              catalogue::kGsmNetwork.bytes);
    items.AddFlag("Raport okresowy, aktywny", functionsA, mask::kPeriodicReportActive);
    items.Add("Raport okresowy, okres",
              std::to_string(DecodeNumber(image, catalogue::kReportPeriod)) + " minut",
              catalogue::kReportPeriod.bytes);
    items.AddFlag("Ograniczenie SMS, aktywne", functionsA, mask::kSmsLimitActive);
    items.Add("Ograniczenie SMS, max",
              std::to_string(DecodeNumber(image, catalogue::kSmsLimit)) + " SMS między raportami",
              catalogue::kSmsLimit.bytes);
    // Thermostat n: whether it is on, its two thresholds, whether crossing them is reported.
    const auto thermostat = [&](int n, const std::string& onLabel, std::uint8_t on,
                                const FieldEntry& low, const FieldEntry& high,
                                std::uint8_t crossings) {
        // Adds four items in a fixed order: the active flag from the first function byte, the low
        // threshold, the high threshold, and the crossing-report flag from the second function
        // byte.
        const std::string pair = "Termostat T" + std::to_string(n) + "/P" + std::to_string(n);
        items.AddFlag(pair + onLabel, functionsA, on);
        items.AddThreshold(pair + ", TL", low);
        items.AddThreshold(pair + ", TH", high);
        items.AddFlag("Raportowanie przekroczenia progów T" + std::to_string(n), functionsB,
                      crossings);
    };
    thermostat(1, " (grzanie), aktywny", mask::kThermostatT1Active, catalogue::kT1Low,
               catalogue::kT1High, mask::kReportT1Crossings);
    items.AddFlag("Blokowanie P1 wejściem L1", functionsB, mask::kP1BlockedByL1);
    items.AddFlag("Gener. impulsu P1 po odebraniu CLIP", functionsB, mask::kP1PulseAfterClip);
    thermostat(2, ", aktywny", mask::kThermostatT2Active, catalogue::kT2Low, catalogue::kT2High,
               mask::kReportT2Crossings);
    items.AddFlag("Remanencja wyjść, aktywna", functionsB, mask::kOutputRetention);
    items.AddFlag("Bit ukryty (bajt 511, 0x04)", functionsB, mask::kCarriedThrough);
    // The unnamed bits of both function bytes come after all their named flags, at the end of the
    // general section.
    items.AddUnnamedBits("Bajt 510", functionsA.bytes.offset, kFunctionsANamed);
    items.AddUnnamedBits("Bajt 511", functionsB.bytes.offset, kFunctionsBNamed);

    items.Section("Linie meldunkowe");
    // std::get throws std::bad_variant_access unless this field decodes to a list. Each line has
    // one byte, so line k+1 sits at offset k from the field's start.
    const std::vector<int> lineFlags = std::get<std::vector<int>>(DecodeField(image, inputLines));
    for (std::size_t k = 0; k < lineFlags.size(); ++k) {
        const std::string name = InputLineName(static_cast<int>(k) + 1);
        const std::size_t offset = inputLines.bytes.offset + k;
        // Each line gets its named-bits item, followed right after by the unnamed-bits item for
        // the same byte.
        items.Add(name, InputLineBits(static_cast<std::uint8_t>(lineFlags[k])), {offset, 1},
                  kInputLineNamed);
        items.AddUnnamedBits(name, offset, kInputLineNamed);
    }

    items.Section("Teksty wiadomości SMS");
    items.AddFields({{"L1 - WŁĄCZENIE", CatalogueField("sms_l1_on")},
                     {"L1 - wyłączenie", CatalogueField("sms_l1_off")},
                     {"L2 - WŁĄCZENIE", CatalogueField("sms_l2_on")},
                     {"L2 - wyłączenie", CatalogueField("sms_l2_off")},
                     {"RAPORT", CatalogueField("sms_report")}},
                    QuotedSmsText);

    items.Section("Ustawienia raportów i sterowania");
    items.Add("Raport wysyłany na numery telefonów",
              PhoneBits(FlagByte(image, reportRecipients), false), reportRecipients.bytes,
              kPhoneBits);
    // The recipient byte names only the three phone bits, so every other bit is reported as
    // unnamed.
    items.AddUnnamedBits("Raport wysyłany", reportRecipients.bytes.offset, kPhoneBits);
    items.Add("Odbieranie CLIP i raport na żądanie dla telefonów",
              PhoneBits(FlagByte(image, clipFlags), true), clipFlags.bytes,
              kPhoneBits | mask::kAnyNumber);
    items.AddFlag("Ignoruj stan wejść przy starcie programu", clipFlags,
                  mask::kIgnoreInputsAtStart);
    // Each mask passed to AddUnnamedBits must include every bit that an item above reads from the
    // same byte; otherwise a named bit would also show as unnamed.
    items.AddUnnamedBits("Odbieranie CLIP", clipFlags.bytes.offset,
                         kPhoneBits | mask::kAnyNumber | mask::kIgnoreInputsAtStart);
    items.Add("Sterowanie SMS z numerów telefonów", PhoneBits(FlagByte(image, smsControl), true),
              smsControl.bytes, kPhoneBits | mask::kAnyNumber);
    items.AddUnnamedBits("Sterowanie SMS", smsControl.bytes.offset, kPhoneBits | mask::kAnyNumber);

    return items.Take();
}

std::vector<ReportItem> ShownItems(const ConfigImage& image) {
    std::vector<ReportItem> items = DescribeImage(image);
    // An item is dropped only when it is onlyWhenSet and no byte in its range has a masked bit
    // set. Every other item stays.
    std::erase_if(items, [&image](const ReportItem& item) {
        bool anySet = false;
        for (std::size_t k = item.bytes.offset; k < item.bytes.end(); ++k) {
            anySet = anySet || (image[k] & item.mask) != 0;
        }
        return item.onlyWhenSet && !anySet;
    });
    return items;
}

std::string FormatReport(const ConfigImage& image) {
    const std::vector<ReportItem> items = ShownItems(image);
    std::ostringstream out;
    std::string section;
    for (const ReportItem& item : items) {
        if (item.section != section) {
            section = item.section;
            out << "\n" << section << "\n";
        }
        // The widest label in the item's section sets the column for all of that section's values.
        std::size_t width = 0;  // the values of a section line up
        for (const ReportItem& other : items) {
            if (other.section == section) {
                width = std::max(width, DisplayWidth(other.label));
            }
        }
        // The padding is the widest width minus this label's width, plus one. With a widest label
        // of 10 and this one of 6, 5 spaces follow the colon.
        out << (section.empty() ? "" : "  ") << item.label << ":"
            << std::string(width - DisplayWidth(item.label) + 1, ' ') << item.value << "\n";
    }
    return out.str();
}

nlohmann::ordered_json ImageToJson(const ConfigImage& image) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    // Adds one key per catalogue field, in catalogue order, since ordered_json keeps insertion
    // order. Each decoded variant alternative goes in as its own JSON type.
    for (const FieldEntry& entry : kFieldCatalogue) {
        std::visit([&](const auto& value) { json[std::string(entry.key)] = value; },
                   DecodeField(image, entry));
    }
    return json;
}

std::vector<std::string> DiffImages(const ConfigImage& before, const ConfigImage& after) {
    // Files scope keeps checksum changes in the list.
    return CompareImages(before, after, DiffScope::Files).lines;
}

ImageDiff CompareImages(const ConfigImage& before, const ConfigImage& after, DiffScope scope) {
    const std::vector<ReportItem> itemsBefore = DescribeImage(before);
    const std::vector<ReportItem> itemsAfter = DescribeImage(after);
    std::array<std::uint8_t, kImageSize> explained{};  // bits whose difference a line shows
    ImageDiff diff;
    std::vector<std::string>& lines = diff.lines;
    for (std::size_t i = 0; i < itemsBefore.size(); ++i) {
        const ReportItem& a = itemsBefore[i];
        const ReportItem& b = itemsAfter[i];
        // The checksum item is recognised by where its bytes start.
        const bool checksum = a.bytes.offset == field::kChecksumHigh;
        // Items are compared by their shown value. In Module scope a checksum change is skipped
        // and its bits stay unexplained, so they appear among the other differing bytes instead.
        if (a.value == b.value || (checksum && scope == DiffScope::Module)) {
            continue;
        }
        lines.push_back(a.label + ": " + a.value + " -> " + b.value);
        ++diff.fields;
        // Only a line's masked bits count as explained, so a change in a bit no item names is
        // still caught by the byte scan below.
        for (std::size_t k = a.bytes.offset; k < a.bytes.end(); ++k) {
            explained[k] |= a.mask;
        }
    }
    std::vector<std::size_t> others;
    for (std::size_t k = 0; k < kImageSize; ++k) {
        // A byte that goes from 0x05 to 0x07 with an explained mask of 0x04 leaves XOR bit 0x02
        // outside the mask, so it is listed among the other bytes.
        if (((before[k] ^ after[k]) & ~explained[k]) != 0) {
            others.push_back(k);
        }
    }
    if (!others.empty()) {
        // The loop above collects offsets in ascending order, as OffsetRanges requires.
        lines.push_back("Inne różniące się bajty: " + OffsetRanges(others) + " (razem " +
                        std::to_string(others.size()) + ")");
    }
    return diff;
}

}  // namespace telikon::report
