/*
 * Checks the text report, the JSON and the diff made from a configuration image, all against one
 * sample image whose fields hold edge values. These include out-of-range numbers, a PIN cut short
 * by a zero byte, texts with a control character and quotes, and flag bytes with bits that have no
 * meaning. ValueOf reads one labelled line of the report, so each expectation names a label and
 * the text shown for it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "Checksum.h"
#include "ConfigReport.h"
#include "ImageLayout.h"
#include "PhoneNumber.h"
#include "SmsText.h"

namespace telikon::report {
namespace {

// An image with something unusual in most fields.
ConfigImage SampleImage() {
    // The image starts all zero, so every field not set below shows its zero value; for example,
    // Numer 2 reads "(brak)".
    ConfigImage image{};
    image[field::kGsmNetwork] = 150;
    // The zero byte ends the PIN, so the report and the JSON show "12" and the 7 after it is
    // ignored.
    const char pin[] = {'1', '2', 0, '7'};
    std::copy(std::begin(pin), std::end(pin), image.begin() + field::kPin.offset);
    EncodePhoneNumber("+48602951111", &image[field::kSmsc]);
    EncodePhoneNumber("600100200", &image[field::kPhone1]);
    EncodePhoneNumber("*100", &image[field::kPhone3]);
    EncodeSmsText("Temp $174 C", &image[field::kSmsL1On]);
    // A control character and quotes: the report escapes them, while the JSON keeps them raw.
    EncodeSmsText("bell\x07 \"q\"", &image[field::kSmsReport]);
    image[field::InputLineOffset(1)] = 0x35;
    image[field::InputLineOffset(10)] = 0xC8;  // only bits without a meaning
    // The low byte comes first: 0x2C and 0x01 form 0x012C, which is 300 minutes.
    image[field::kReportPeriod.offset] = 0x2C;
    image[field::kReportPeriod.offset + 1] = 0x01;
    // With every CLIP bit set, the named bits read as yes and the rest, 0xA8, are listed as bits
    // without a meaning.
    image[field::kClipFlags] = 0xFF;
    // Stored as a signed byte, -50 lies below the editor's range, and the report flags it.
    image[field::kT1Low] = static_cast<std::uint8_t>(-50);
    image[field::kT1High] = 120;
    image[field::kT2Low] = static_cast<std::uint8_t>(-40);
    // 0x80 has no meaning; the JSON keeps the whole byte, 0x82.
    image[field::kFunctionsA] = mask::kPeriodicReportActive | 0x80;
    image[field::kFunctionsB] = mask::kCarriedThrough;
    // Stored after every other byte, so the report finds the checksum matching.
    StoreImageChecksum(image);
    return image;
}

// The value shown on the report line of `label`, or "<missing>".
std::string ValueOf(const std::string& report, const std::string& label) {
    // Returns the first line whose text, after leading spaces, begins with the label and a colon;
    // the colon keeps "Linia L2" from matching "Linia L2, bity bez znaczenia". The value is
    // whatever follows the spaces after the colon, or empty if nothing does.
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start != std::string::npos && line.compare(start, label.size() + 1, label + ":") == 0) {
            const std::size_t value = line.find_first_not_of(' ', start + label.size() + 1);
            return value == std::string::npos ? "" : line.substr(value);
        }
    }
    return "<missing>";
}

TEST(ConfigReportTest, ShowsFieldsAsTheEditorsDo) {
    const std::string report = FormatReport(SampleImage());
    const std::pair<const char*, const char*> expected[] = {
        {"SMSC", "+48602951111"},
        {"Numer 1", "600100200"},
        {"Numer 2", "(brak)"},
        {"Numer 3", "*100"},
        {"Numer PIN", "12"},
        {"Nr sieci GSM", "150 (poza 0...99, edytor pokaże 0)"},
        {"Raport okresowy, aktywny", "tak"},
        {"Raport okresowy, okres", "300 minut"},
        {"Ograniczenie SMS, aktywne", "nie"},
        {"Termostat T1/P1, TL", "-50 °C (poza -40...120, edytor pokaże 5)"},
        {"Termostat T1/P1, TH", "120 °C"},
        {"Termostat T2/P2, TL", "-40 °C"},
        {"Bit ukryty (bajt 511, 0x04)", "tak"},
        {"Bajt 510, bity bez znaczenia", "0x80"},
        {"Linia L1", "WL tak, WYL tak, numer 1 tak, numer 2 nie, numer 3 tak"},
        {"Linia 10/T2", "WL nie, WYL nie, numer 1 nie, numer 2 nie, numer 3 nie"},
        {"Linia 10/T2, bity bez znaczenia", "0xC8"},
        {"L1 - WŁĄCZENIE", "\"Temp $174 C\""},
        {"L1 - wyłączenie", "\"\""},
        {"RAPORT", "\"bell\\x07 \\\"q\\\"\""},
        {"Odbieranie CLIP i raport na żądanie dla telefonów", "1 tak, 2 tak, 3 tak, DOWOLNY tak"},
        {"Ignoruj stan wejść przy starcie programu", "tak"},
        {"Odbieranie CLIP, bity bez znaczenia", "0xA8"},
        {"Sterowanie SMS z numerów telefonów", "1 nie, 2 nie, 3 nie, DOWOLNY nie"},
    };
    // Each label is looked up on its own, so the order of lines in the report is not checked.
    for (const auto& [label, value] : expected) {
        EXPECT_EQ(ValueOf(report, label), value) << label;
    }
    const ConfigImage image = SampleImage();
    char checksum[32];
    // The expected text is built from the computed checksum as four upper-case hex digits.
    std::snprintf(checksum, sizeof checksum, "0x%04X (zgodna)", ComputeImageChecksum(image));
    EXPECT_EQ(ValueOf(report, "Suma kontrolna"), checksum);
    // Bits without a meaning are listed only where one is set.
    EXPECT_EQ(ValueOf(report, "Linia L2, bity bez znaczenia"), "<missing>");
}

TEST(ConfigReportTest, JsonHasExactlyTheStoredValues) {
    const ConfigImage image = SampleImage();
    const nlohmann::ordered_json json = ImageToJson(image);
    // ordered_json keeps insertion order, so the keys must come in exactly this order, with no
    // extras.
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    const std::vector<std::string> expectedKeys{"gsm_network",
                                                "pin",
                                                "smsc",
                                                "phone1",
                                                "phone2",
                                                "phone3",
                                                "sms_l1_off",
                                                "sms_l1_on",
                                                "sms_l2_off",
                                                "sms_l2_on",
                                                "sms_report",
                                                "input_lines",
                                                "report_recipients",
                                                "report_period",
                                                "clip_flags",
                                                "t1_low",
                                                "t1_high",
                                                "sms_control",
                                                "t2_low",
                                                "t2_high",
                                                "sms_limit",
                                                "functions_a",
                                                "functions_b",
                                                "checksum"};
    EXPECT_EQ(keys, expectedKeys);
    // The JSON holds the stored values, not the editor's corrected ones: the network stays 150 and
    // T1 low stays -50.
    EXPECT_EQ(json["gsm_network"], 150);
    EXPECT_EQ(json["pin"], "12");
    EXPECT_EQ(json["smsc"], "+48602951111");
    EXPECT_EQ(json["phone2"], "");
    EXPECT_EQ(json["sms_l1_on"], "Temp $174 C");
    EXPECT_EQ(json["sms_report"], "bell\x07 \"q\"");
    EXPECT_EQ(json["input_lines"],
              nlohmann::ordered_json::array({0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0xC8}));
    EXPECT_EQ(json["report_period"], 300);
    EXPECT_EQ(json["clip_flags"], 0xFF);
    EXPECT_EQ(json["t1_low"], -50);
    EXPECT_EQ(json["t2_low"], -40);
    EXPECT_EQ(json["functions_a"], 0x82);
    EXPECT_EQ(json["checksum"], ComputeImageChecksum(image));
}

TEST(ConfigReportTest, DiffNamesChangedFieldsAndSumsUpTheRest) {
    const ConfigImage before = SampleImage();
    // An image compared with itself gives no lines.
    EXPECT_TRUE(DiffImages(before, before).empty());

    ConfigImage after = before;
    EncodePhoneNumber("600100300", &after[field::kPhone1]);
    // This changes a byte but not the number shown, so it is counted among the unnamed differing
    // bytes.
    after[field::kPhone2 + 9] = 0x77;  // a phone byte that does not change what is shown
    // These bytes belong to no named field, and neighbouring ones are reported as one range.
    after[300] = 1;
    after[301] = 2;
    after[field::kFunctionsB] |= mask::kOutputRetention;
    // The refreshed checksum differs too, and its line comes first.
    StoreImageChecksum(after);

    const std::vector<std::string> lines = DiffImages(before, after);
    // Four lines: the checksum, the changed phone, the changed flag, and one summary covering the
    // phone byte and bytes 300-301.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 15), "Suma kontrolna:");
    EXPECT_EQ(lines[1], "Numer 1: 600100200 -> 600100300");
    EXPECT_EQ(lines[2], "Remanencja wyjść, aktywna: nie -> tak");
    EXPECT_EQ(lines[3], "Inne różniące się bajty: 39, 300-301 (razem 3)");
}

}  // namespace
}  // namespace telikon::report
