/*
 * Tests the 10-byte phone number field. Byte 0 holds the digit count and byte 1 a type byte that
 * follows the leading character, as the cases show: 0x81 for none, 0x91 for "+" and 0xA1 for "*".
 * The digits follow, two per byte with the low nibble first, and an odd count is padded with an F
 * nibble. Decoding gives the text back, or "" for a field it refuses. IsEncodablePhoneNumber must
 * agree with what encoding actually stores.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "PhoneNumber.h"

namespace telikon {
namespace {

using Field = std::array<std::uint8_t, 10>;
constexpr std::uint8_t kOld = 0xEE;  // what the field held before; untouched bytes keep it

struct EncodeCase {
    const char* text;
    Field expected;
};

class EncodePhoneNumberTest : public ::testing::TestWithParam<EncodeCase> {};

// The field starts filled with kOld, so any byte the encoder does not write shows up as E in the
// expected array.
TEST_P(EncodePhoneNumberTest, StoresCountTypeAndSwappedDigits) {
    Field field;
    field.fill(kOld);
    EncodePhoneNumber(GetParam().text, field.data());
    EXPECT_EQ(field, GetParam().expected);
}

constexpr std::uint8_t E = kOld;
// Tracing "+4812345": the plus gives type 0x91 and seven digits give count 7. Then "48" becomes
// 0x84, "12" becomes 0x21, "34" becomes 0x43, and the odd "5" becomes 0xF5.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodePhoneNumberTest,
    ::testing::Values(
        EncodeCase{"+4812345", {7, 0x91, 0x84, 0x21, 0x43, 0xF5, E, E, E, E}},
        EncodeCase{"123456789", {9, 0x81, 0x21, 0x43, 0x65, 0x87, 0xF9, E, E, E}},
        EncodeCase{"*123", {3, 0xA1, 0x21, 0xF3, E, E, E, E, E, E}},
        EncodeCase{"1234", {4, 0x81, 0x21, 0x43, E, E, E, E, E, E}},
        // A first character other than a digit, "+" or "*" is skipped.
        EncodeCase{" 123", {3, 0x81, 0x21, 0xF3, E, E, E, E, E, E}},
        EncodeCase{"", {0, 0x81, E, E, E, E, E, E, E, E}},
        // A non-digit after the first character: no number, digits so far stay written.
        EncodeCase{"12 34", {0, 0x81, 0x21, E, E, E, E, E, E, E}},
        EncodeCase{"+48-600", {0, 0x91, 0x84, E, E, E, E, E, E, E}},
        EncodeCase{"x+12", {0, 0x81, E, E, E, E, E, E, E, E}},
        // At most 16 digits are taken.
        EncodeCase{"12345678901234567",
                   {16, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65}}));

// Decoding refuses a count above 16, an all-0xFF field and a type byte of 0x80, giving "" for
// each. Nibbles 10 to 15 come out as the characters after '9', so 0xBA reads as ":;".
TEST(DecodePhoneNumberTest, GivesTextOfValidFieldsAndNothingForInvalidOnes) {
    struct Case {
        Field field;
        const char* text;
    };
    const std::vector<Case> cases{
        {{7, 0x91, 0x84, 0x21, 0x43, 0xF5, 0, 0, 0, 0}, "+4812345"},
        {{3, 0xA1, 0x21, 0xF3, 0, 0, 0, 0, 0, 0}, "*123"},
        {{2, 0x81, 0x21, 0, 0, 0, 0, 0, 0, 0}, "12"},
        {{16, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65}, "1234567890123456"},
        {{2, 0x81, 0xBA, 0, 0, 0, 0, 0, 0, 0}, ":;"},  // nibbles 10..15 as stored
        {{0, 0x81, 0x21, 0, 0, 0, 0, 0, 0, 0}, ""},
        {{17, 0x81, 0x21, 0x43, 0x65, 0x87, 0x09, 0x21, 0x43, 0x65}, ""},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
        {{2, 0x80, 0x21, 0, 0, 0, 0, 0, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodePhoneNumber(c.field.data()), c.text);
    }
}

// Each text that IsEncodablePhoneNumber accepts must come back unchanged after an encode and a
// decode, including one with the full 16 digits.
TEST(PhoneNumberTest, EncodableTextsComeBackAsTyped) {
    for (const char* text : {"+48602951111", "*100", "600100200", "1234567890123456"}) {
        ASSERT_TRUE(IsEncodablePhoneNumber(text)) << text;
        Field field{};
        EncodePhoneNumber(text, field.data());
        EXPECT_EQ(DecodePhoneNumber(field.data()), text);
    }
}

TEST(PhoneNumberTest, IsEncodableFollowsWhatTheEncodingStores) {
    // An empty text is encodable because it stores count 0, which decodes to "". Blanks or dashes
    // inside the number end the digits early, so those texts are refused.
    EXPECT_TRUE(IsEncodablePhoneNumber(""));
    EXPECT_TRUE(IsEncodablePhoneNumber(" 600"));  // the blank is skipped
    EXPECT_FALSE(IsEncodablePhoneNumber("600 100 200"));
    EXPECT_FALSE(IsEncodablePhoneNumber("+48-600"));
    EXPECT_FALSE(IsEncodablePhoneNumber("12345678901234567"));  // the 17th digit would be lost
}

}  // namespace
}  // namespace telikon
