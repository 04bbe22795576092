#include <gtest/gtest.h>

#include <array>
#include <string>

#include "SmsText.h"

namespace telikon {
namespace {

constexpr std::uint8_t kOld = 0xEE;

// A 40-byte field followed by one guard byte that must never be written.
struct Field {
    Field() { bytes.fill(kOld); }
    std::uint8_t* data() { return bytes.data(); }
    std::uint8_t guard() const { return bytes[40]; }
    std::array<std::uint8_t, 41> bytes;
};

TEST(DecodeSmsTextTest, StopsAtZeroOr255OrAfter40Bytes) {
    Field field;
    field.bytes[0] = 0;
    EXPECT_EQ(DecodeSmsText(field.data()), "");
    field.bytes[0] = 255;
    EXPECT_EQ(DecodeSmsText(field.data()), "");

    field.bytes.fill('a');  // 40 characters and no terminator: the next field is not read
    field.bytes[40] = 'X';
    EXPECT_EQ(DecodeSmsText(field.data()), std::string(40, 'a'));
}

TEST(DecodeSmsTextTest, WritesCodesAsDollarAndThreeDigits) {
    Field field;
    const std::uint8_t stored[] = {'T', ' ', 174, 128, 254, 0};
    std::copy(std::begin(stored), std::end(stored), field.bytes.begin());
    EXPECT_EQ(DecodeSmsText(field.data()), "T $174$128$254");

    field.bytes.fill(170);
    const std::string all = DecodeSmsText(field.data());
    EXPECT_EQ(all.size(), 160u);
    EXPECT_EQ(all.substr(0, 8), "$170$170");
}

TEST(EncodeSmsTextTest, StoresCharactersAndCodesThenOneZero) {
    Field field;
    EXPECT_EQ(EncodeSmsText("Temp $174 C", field.data()), SmsEncodeResult::Stored);
    const std::array<std::uint8_t, 10> expected{'T', 'e', 'm', 'p', ' ', 174, ' ', 'C', 0, kOld};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), field.bytes.begin()));
    EXPECT_EQ(SmsStoredLength("Temp $174 C"), 8u);

    Field empty;
    EXPECT_EQ(EncodeSmsText("", empty.data()), SmsEncodeResult::Stored);
    EXPECT_EQ(empty.bytes[0], 0);
    EXPECT_EQ(empty.bytes[1], kOld);
}

TEST(EncodeSmsTextTest, FortyStoredBytesFitWithoutTerminator) {
    Field plain;
    EXPECT_EQ(EncodeSmsText(std::string(40, 'a'), plain.data()), SmsEncodeResult::Stored);
    EXPECT_EQ(plain.bytes[39], 'a');
    EXPECT_EQ(plain.guard(), kOld);

    std::string mixed;
    for (int i = 0; i < 10; ++i) {
        mixed += "$170abc";  // ten codes and thirty characters: 70 typed, 40 stored
    }
    ASSERT_EQ(mixed.size(), 70u);
    EXPECT_EQ(SmsStoredLength(mixed), 40u);
    Field coded;
    EXPECT_EQ(EncodeSmsText(mixed, coded.data()), SmsEncodeResult::Stored);
    EXPECT_EQ(DecodeSmsText(coded.data()), mixed);
    EXPECT_EQ(coded.guard(), kOld);

    Field longer;
    EXPECT_EQ(EncodeSmsText(mixed + "x", longer.data()), SmsEncodeResult::TooLong);
    EXPECT_EQ(longer.guard(), kOld);
}

TEST(EncodeSmsTextTest, TooLongStoresTheFirst40Bytes) {
    Field field;
    EXPECT_EQ(EncodeSmsText(std::string(40, 'a') + "b", field.data()), SmsEncodeResult::TooLong);
    EXPECT_EQ(DecodeSmsText(field.data()), std::string(40, 'a'));
    EXPECT_EQ(field.guard(), kOld);
}

TEST(EncodeSmsTextTest, ClearsTopBitAndComputesCodesModulo256) {
    struct Case {
        std::string text;
        std::uint8_t firstByte;
    };
    const Case cases[] = {
        {"\xB9", 0x39},  // "ą" in code page 1250 becomes the digit 9
        {"\xA4"
         "200",
         200},         // 0xA4 clears to "$" and starts a code
        {"$065", 65},  // a code may store a plain character
        {"$300", 44},
        {"$256", 0},
        {"$000", 0},
        {"$255", 255},
        {"$1a2", 80},  // digits unchecked: 100 + 10 * 49 + 2 = 592
        {"$\xB9"
         "00",
         132},  // characters taken as signed: 100 * (-71 - 48) mod 256
    };
    for (const auto& c : cases) {
        Field field;
        EXPECT_EQ(EncodeSmsText(c.text, field.data()), SmsEncodeResult::Stored) << c.text;
        EXPECT_EQ(field.bytes[0], c.firstByte) << c.text;
    }
}

TEST(EncodeSmsTextTest, IncompleteCodeStoresNothing) {
    for (const std::string& text :
         {std::string("$"), std::string("ab$1"), std::string("ab$12"),
          std::string(39, 'a') + "$12",    // would be the 40th byte, digits made up from the end
          std::string(45, 'a') + "$1"}) {  // beyond the 40 bytes as well
        Field field;
        EXPECT_EQ(EncodeSmsText(text, field.data()), SmsEncodeResult::IncompleteCode) << text;
        for (const std::uint8_t byte : field.bytes) {
            ASSERT_EQ(byte, kOld) << text;
        }
    }
}

TEST(SmsTextTest, EveryCodeByteRoundTrips) {
    for (int start = 128; start <= 254; start += 40) {
        Field field;
        for (int k = 0; k < 40; ++k) {
            field.bytes[static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(std::min(start + k, 254));
        }
        Field copy;
        ASSERT_EQ(EncodeSmsText(DecodeSmsText(field.data()), copy.data()), SmsEncodeResult::Stored);
        EXPECT_TRUE(std::equal(field.bytes.begin(), field.bytes.begin() + 40, copy.bytes.begin()));
    }
}

// What the editor shows must store back as the same bytes, for every byte a text can hold; a
// stored "$" shown as itself would be read back as the start of a code.
TEST(SmsTextTest, EditingFormOfEveryByteStoresTheSameBytes) {
    for (int start = 1; start <= 254; start += 40) {
        Field field;
        for (int k = 0; k < 40; ++k) {
            field.bytes[static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(std::min(start + k, 254));
        }
        Field copy;
        ASSERT_EQ(EncodeSmsText(DecodeSmsTextForEditing(field.data()), copy.data()),
                  SmsEncodeResult::Stored);
        EXPECT_TRUE(std::equal(field.bytes.begin(), field.bytes.begin() + 40, copy.bytes.begin()))
            << "from byte " << start;
    }
    const std::uint8_t dollar[] = {'$', '1', '2', 0};
    EXPECT_EQ(DecodeSmsText(dollar), "$12");
    EXPECT_EQ(DecodeSmsTextForEditing(dollar), "$03612");
}

}  // namespace
}  // namespace telikon
