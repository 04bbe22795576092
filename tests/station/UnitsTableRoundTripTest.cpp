#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "FieldCatalogue.h"
#include "PhoneNumber.h"
#include "Pin.h"
#include "UnitsTable.h"

namespace telikon::station {
namespace {

std::vector<const FieldEntry*> SettableFields() {
    std::vector<const FieldEntry*> fields;
    for (const FieldEntry& entry : kFieldCatalogue) {
        if (entry.unitSettable) {
            fields.push_back(&entry);
        }
    }
    return fields;
}

std::string Digits(std::mt19937& rng, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits.push_back(static_cast<char>('0' + rng() % 10));
    }
    return digits;
}

// What an editor can have stored in `entry`, written by the codecs (or as raw bytes) rather
// than through the catalogue, over whatever the bytes held.
void StoreEditableValue(ConfigImage& image, const FieldEntry& entry, std::mt19937& rng) {
    std::uint8_t* bytes = image.data() + entry.bytes.offset;
    switch (entry.kind) {
        case FieldKind::PhoneNumber: {
            const std::string prefix[] = {"", "+", "*"};
            std::string text = prefix[rng() % 3];
            const int room = static_cast<int>(entry.maxLength - text.size());
            text += Digits(rng, static_cast<int>(rng() % (room + 1)));
            EncodePhoneNumber(text, bytes);
            break;
        }
        case FieldKind::Pin:
            StorePin(image, Digits(rng, static_cast<int>(rng() % (entry.maxLength + 1))));
            break;
        case FieldKind::SmsText: {
            // Any byte but the "$" that would start a code when read back, and the two that end
            // a text.
            const std::size_t length = rng() % (entry.bytes.length + 1);
            for (std::size_t k = 0; k < length; ++k) {
                std::uint8_t byte = 0;
                while (byte == 0 || byte == '$' || byte == 255) {
                    byte = static_cast<std::uint8_t>(rng());
                }
                bytes[k] = byte;
            }
            if (length < entry.bytes.length) {
                bytes[length] = 0;
            }
            break;
        }
        default:  // whole numbers: raw bytes until they hold a value the editor takes
            do {
                for (std::size_t k = 0; k < entry.bytes.length; ++k) {
                    bytes[k] = static_cast<std::uint8_t>(rng());
                }
            } while (!IsWithinLimits(entry, DecodeNumber(image, entry)));
    }
}

// A cell as a spreadsheet writes it: always quoted, quotes doubled.
std::string Cell(const FieldValue& value) {
    const std::string text = std::holds_alternative<int>(value)
                                 ? std::to_string(std::get<int>(value))
                                 : std::get<std::string>(value);
    std::string cell = "\"";
    for (const char c : text) {
        cell += c == '"' ? "\"\"" : std::string(1, c);
    }
    return cell + "\"";
}

TEST(UnitsTableRoundTrip, AUnitSetsEveryColumnTheCatalogueOffers) {
    std::vector<std::string> keys;
    for (const FieldEntry* entry : SettableFields()) {
        keys.emplace_back(entry->key);
    }
    const std::vector<std::string> expected{
        "gsm_network",   "pin",        "smsc",       "phone1",
        "phone2",        "phone3",     "sms_l1_off", "sms_l1_on",
        "sms_l2_off",    "sms_l2_on",  "sms_report", "report_recipients",
        "report_period", "clip_flags", "t1_low",     "t1_high",
        "sms_control",   "t2_low",     "t2_high",    "sms_limit",
        "functions_a",   "functions_b"};
    EXPECT_EQ(keys, expected);
}

// The values `telikon show --json` prints for an image, typed into a units table over an empty
// template, give back the same values.
TEST(UnitsTableRoundTrip, ShownValuesStoredFromATableGiveTheSameValues) {
    const std::vector<const FieldEntry*> fields = SettableFields();
    std::mt19937 rng(20261213);
    std::string table = "unit";
    for (const FieldEntry* entry : fields) {
        table += "," + std::string(entry->key);
    }
    table += "\n";
    std::vector<ConfigImage> images(300);
    for (std::size_t u = 0; u < images.size(); ++u) {
        ConfigImage& image = images[u];
        for (std::uint8_t& byte : image) {
            byte = static_cast<std::uint8_t>(rng());
        }
        table += "U" + std::to_string(u);
        for (const FieldEntry* entry : fields) {
            StoreEditableValue(image, *entry, rng);
            table += "," + Cell(DecodeField(image, *entry));
        }
        table += "\n";
    }

    const ConfigImage empty{};
    const UnitsTable read = ReadUnitsTable(table, empty);
    ASSERT_TRUE(read.problems.empty())
        << read.problems.front().line << ": " << read.problems.front().column << ": "
        << read.problems.front().reason;
    ASSERT_EQ(read.rows.size(), images.size());
    for (std::size_t u = 0; u < images.size(); ++u) {
        const ConfigImage stored = ImageForUnit(empty, read.rows[u]);
        for (const FieldEntry* entry : fields) {
            EXPECT_EQ(DecodeField(stored, *entry), DecodeField(images[u], *entry))
                << "unit " << u << ", " << entry->key;
        }
    }
}

}  // namespace
}  // namespace telikon::station
