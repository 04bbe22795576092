/*
 * Tests how GeneralSettingsForm moves telephone numbers, the PIN, integers, temperature thresholds
 * and two flag bytes between the config image and its controls. Reopen checks loading by showing
 * what a fresh form displays. EditAndConfirm checks confirming: Take validates fields in a fixed
 * exchange order and reports only the first failure with its message, and Store runs only when
 * Take succeeds. Many tests start from NoisyImage and compare against a copy, so any stray write
 * shows up as a changed byte.
 */
#include "GeneralSettingsForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <vector>

#include "FormTestUtil.h"
#include "ImageLayout.h"
#include "ImageTestUtil.h"
#include "PhoneNumber.h"

namespace telikon {
namespace {

using namespace general_id;
using test::ChangedOffsets;

// Pointers to the helper instantiations. Each edit lambda converts to the std::function parameter
// at the call.
constexpr auto EditAndConfirm = &test::EditAndConfirm<GeneralSettingsForm>;
constexpr auto Reopen = &test::Reopen<GeneralSettingsForm>;

TEST(GeneralSettingsForm, AllZeroImageShowsEmptyNumbersAndZeroes) {
    ConfigImage image{};
    const ControlValues shown = Reopen(image);
    // With every byte zero, each number field holds a count of 0 and the PIN begins with its
    // terminator, so all of them show empty.
    for (int id : {kSmsc, kPhone1, kPhone2, kPhone3, kPin}) {
        EXPECT_EQ(shown.texts.at(id), "") << id;
    }
    for (int id : {kSmsLimit, kReportPeriod, kT1Low, kT1High, kT2Low, kT2High, kGsmNetwork}) {
        EXPECT_EQ(shown.texts.at(id), "0") << id;
    }
    for (const auto& [id, ticked] : shown.checks) {
        EXPECT_FALSE(ticked) << id;
    }
}

TEST(GeneralSettingsForm, ThresholdsOutsideTheShownRangeLoadAsDefaults) {
    struct Case {
        std::uint8_t stored;
        bool inRange;
    };
    // Stored bytes are read as signed. 0xD8 is -40 and 0x78 is 120, the two ends of the shown
    // range. 0xD7 (-41), 0x79 (121), 0x7F (127) and 0x80 (-128) fall outside it and load as the
    // field's fallback.
    const Case cases[] = {{0x80, false}, {0xD7, false}, {0xD8, true}, {0x00, true},
                          {0x78, true},  {0x79, false}, {0x7F, false}};
    struct Field {
        std::size_t offset;
        int id;
        const char* fallback;
    };
    const Field fields[] = {{field::kT1Low, kT1Low, "5"},
                            {field::kT1High, kT1High, "10"},
                            {field::kT2Low, kT2Low, "20"},
                            {field::kT2High, kT2High, "28"}};
    for (const Field& f : fields) {
        for (const Case& c : cases) {
            ConfigImage image{};
            image[f.offset] = c.stored;
            // An in-range byte shows as its signed decimal value, so 0xD8 shows "-40".
            const std::string expected =
                c.inRange ? std::to_string(static_cast<std::int8_t>(c.stored)) : f.fallback;
            EXPECT_EQ(Reopen(image).texts.at(f.id), expected) << f.id << " " << int(c.stored);
        }
    }
}

TEST(GeneralSettingsForm, ThresholdsAreTakenOnlyInTheRangeThatCanBeShownAgain) {
    for (int id : {kT1Low, kT1High, kT2Low, kT2High}) {
        // Values just outside -40..120 are refused with the range message, and the image stays all
        // zero.
        for (const char* text : {"121", "125", "-41"}) {
            ConfigImage image{};
            const auto failure =
                EditAndConfirm(image, [&](ControlValues& v) { v.texts[id] = text; });
            EXPECT_EQ(failure,
                      (ExchangeFailure{id, "Wprowadź liczbę całkowitą z zakresu od -40 do 120."}))
                << id << " " << text;
            EXPECT_EQ(image, ConfigImage{});
        }
    }
    ConfigImage image{};
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) {
        v.texts[kT1Low] = "-40";
        v.texts[kT1High] = "120";
        v.texts[kT2Low] = "30";  // above TH: thresholds are not compared
        v.texts[kT2High] = "-5";
    }));
    // The four thresholds are not checked against each other. -40 stores as 0xD8, 120 as 0x78 and
    // -5 as 0xFB, each in one two's-complement byte.
    EXPECT_EQ(image[field::kT1Low], 0xD8);
    EXPECT_EQ(image[field::kT1High], 0x78);
    EXPECT_EQ(image[field::kT2Low], 30);
    EXPECT_EQ(image[field::kT2High], 0xFB);
}

TEST(GeneralSettingsForm, IntegerFieldsReportTheFrameworkMessages) {
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {kSmsLimit, "abc", "Wprowadź liczbę całkowitą."},
        {kSmsLimit, "", "Wprowadź liczbę całkowitą."},
        {kSmsLimit, "256", "Wprowadź liczbę całkowitą z zakresu od 0 do 255."},
        {kReportPeriod, "-1", "Wprowadź liczbę całkowitą z zakresu od 0 do 65535."},
        {kReportPeriod, "65536", "Wprowadź liczbę całkowitą z zakresu od 0 do 65535."},
        {kGsmNetwork, "100", "Wprowadź liczbę całkowitą z zakresu od 0 do 99."},
    };
    for (const Case& c : cases) {
        ConfigImage image = test::NoisyImage();
        const ConfigImage before = image;
        const auto failure = EditAndConfirm(image, [&](ControlValues& v) {
            // Phone1 holds a valid number ahead of the failing field. The image still stays
            // unchanged because Store runs only when Take reports no failure.
            v.texts[kPhone1] = "+48111222333";  // typed before the failing field: not stored
            v.texts[c.id] = c.text;
        });
        EXPECT_EQ(failure, (ExchangeFailure{c.id, c.message})) << c.id << " " << c.text;
        EXPECT_EQ(image, before);
    }
}

TEST(GeneralSettingsForm, OnlyTheFirstFailingFieldInExchangeOrderIsReported) {
    // Every field holds a bad value; fixing the reported one reveals the next.
    const std::vector<int> order = {kPhone1, kPhone2, kPhone3, kSmsc,  kSmsLimit, kReportPeriod,
                                    kT1High, kT1Low,  kPin,    kT2Low, kT2High,   kGsmNetwork};
    ControlValues values = Reopen(ConfigImage{});
    for (int id : {kPhone1, kPhone2, kPhone3, kSmsc}) {
        values.texts[id] = "12-34";
    }
    for (int id : {kSmsLimit, kReportPeriod, kT1High, kT1Low, kT2Low, kT2High, kGsmNetwork}) {
        values.texts[id] = "x";
    }
    values.texts[kPin] = "12a";
    std::vector<int> reported;
    GeneralSettingsForm form;
    // Take is called without Load. Each round sets the reported field to "1", which every field
    // here accepts, so the next failure in exchange order comes up. The size check stops the loop
    // if one field keeps failing.
    while (auto failure = form.Take(values)) {
        reported.push_back(failure->controlId);
        values.texts[failure->controlId] = "1";
        ASSERT_LE(reported.size(), order.size());
    }
    EXPECT_EQ(reported, order);
}

TEST(GeneralSettingsForm, StoresAndShowsTelephoneNumbers) {
    ConfigImage image = test::NoisyImage();
    const ConfigImage before = image;
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) {
        v.texts[kPhone1] = "+4812345";
        v.texts[kPhone2] = "123456789";
        v.texts[kPhone3] = "*100";
        v.texts[kSmsc] = " 601";  // a first character that is not a digit, + or * is skipped
    }));
    // Layout for "+4812345": count 7 (the digits without the plus), type byte 0x91, then digit
    // pairs with the low nibble first. 48 becomes 0x84, 12 becomes 0x21, 34 becomes 0x43, and the
    // odd 5 is padded with 0xF to give 0xF5.
    const std::uint8_t* p1 = image.data() + field::kPhone1;
    EXPECT_EQ(std::vector<std::uint8_t>(p1, p1 + 6),
              (std::vector<std::uint8_t>{7, 0x91, 0x84, 0x21, 0x43, 0xF5}));
    // The unused tail of the field, bytes 6 to 9, keeps its earlier contents.
    EXPECT_TRUE(std::equal(p1 + 6, p1 + 10, before.data() + field::kPhone1 + 6));
    EXPECT_EQ(image[field::kPhone2 + 1], kNumberTypePlain);
    EXPECT_EQ(image[field::kPhone3 + 1], kNumberTypeStar);

    const ControlValues shown = Reopen(image);
    EXPECT_EQ(shown.texts.at(kPhone1), "+4812345");
    EXPECT_EQ(shown.texts.at(kPhone2), "123456789");
    EXPECT_EQ(shown.texts.at(kPhone3), "*100");
    // The leading space of " 601" is dropped when the value is taken, so it reads back as "601".
    EXPECT_EQ(shown.texts.at(kSmsc), "601");
}

TEST(GeneralSettingsForm, EmptyNumberStoresCountZeroAndKeepsTheDigitBytes) {
    ConfigImage image = test::NoisyImage();
    const ConfigImage before = image;
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) { v.texts[kPhone2] = ""; }));
    // Only the count (0) and the plain type byte are written. Digit bytes 2 to 9 keep what they
    // held.
    EXPECT_EQ(image[field::kPhone2], 0);
    EXPECT_EQ(image[field::kPhone2 + 1], kNumberTypePlain);
    EXPECT_TRUE(std::equal(image.begin() + field::kPhone2 + 2, image.begin() + field::kPhone2 + 10,
                           before.begin() + field::kPhone2 + 2));
}

TEST(GeneralSettingsForm, NumberThatWouldBeStoredAsNoNumberIsRefused) {
    for (int id : {kPhone1, kPhone2, kPhone3, kSmsc}) {
        // Spaces and dashes are not accepted as digits, so each of these texts is refused and the
        // image stays as it was.
        for (const char* text : {"601 234 567", "601-234-567", "+48 601"}) {
            ConfigImage image = test::NoisyImage();
            const ConfigImage before = image;
            const auto failure =
                EditAndConfirm(image, [&](ControlValues& v) { v.texts[id] = text; });
            EXPECT_EQ(failure, (ExchangeFailure{id, "Niewłaściwy numer telefonu !"})) << text;
            EXPECT_EQ(image, before);
        }
    }
}

TEST(GeneralSettingsForm, StoredDigitsBeyondNineShowAsSignsAndAreRefusedOnOk) {
    ConfigImage image{};
    // Count 3, the plain type, then 0xA1 and 0xF2. Low nibbles first give 1, 0xA and 2, with 0xF
    // as padding. 0xA shows as '0' + 10, which is ':'.
    const std::uint8_t field[] = {3, kNumberTypePlain, 0xA1, 0xF2};
    std::copy(std::begin(field), std::end(field), image.begin() + field::kPhone2);
    EXPECT_EQ(Reopen(image).texts.at(kPhone2), "1:2");
    const ConfigImage before = image;
    EXPECT_EQ(EditAndConfirm(image, [](ControlValues&) {}),
              (ExchangeFailure{kPhone2, "Niewłaściwy numer telefonu !"}));
    EXPECT_EQ(image, before);
}

TEST(GeneralSettingsForm, StoredNumbersTooLongForTheEditAreShownWholeAndRefusedOnOk) {
    ConfigImage image{};
    // Sixteen and fifteen characters fit in the image but are more than the 14 the edit accepts.
    // They load whole and fail on OK.
    EncodePhoneNumber("1234567890123456", image.data() + field::kPhone3);
    EncodePhoneNumber("+12345678901234", image.data() + field::kSmsc);
    EXPECT_EQ(Reopen(image).texts.at(kPhone3), "1234567890123456");

    const ConfigImage before = image;
    EXPECT_EQ(EditAndConfirm(image, [](ControlValues&) {}),
              (ExchangeFailure{kPhone3, "Wprowadź najwyżej 14 znaków."}));
    // Phone3 comes before the SMSC in exchange order, so it is reported first. Once it is cut to
    // 14 characters the SMSC fails next, and nothing is stored either time.
    EXPECT_EQ(EditAndConfirm(image, [](ControlValues& v) { v.texts[kPhone3] = "12345678901234"; }),
              (ExchangeFailure{kSmsc, "Wprowadź najwyżej 14 znaków."}));
    EXPECT_EQ(image, before);
}

TEST(GeneralSettingsForm, FieldsThatHoldNoValidNumberShowEmptyAndAreRewrittenEmpty) {
    ConfigImage image{};
    // A count of 17 does not fit the eight digit bytes, which hold at most 16 digits. A count of 3
    // with type byte 0x80 is also unusable. Both load as empty, and OK rewrites them as empty
    // plain numbers.
    image[field::kPhone1] = 17;
    image[field::kPhone1 + 1] = kNumberTypePlain;
    image[field::kPhone2] = 3;
    image[field::kPhone2 + 1] = 0x80;
    const ControlValues shown = Reopen(image);
    EXPECT_EQ(shown.texts.at(kPhone1), "");
    EXPECT_EQ(shown.texts.at(kPhone2), "");
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues&) {}));
    EXPECT_EQ(image[field::kPhone1], 0);
    EXPECT_EQ(image[field::kPhone2 + 1], kNumberTypePlain);
}

TEST(GeneralSettingsForm, PinKeepsItsTailAfterTheTerminator) {
    ConfigImage image = test::NoisyImage();
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) { v.texts[kPin] = "1234"; }));
    // The PIN starts at byte 6, and "1234" fills bytes 6 to 9.
    EXPECT_EQ(image[6], '1');
    EXPECT_EQ(image[9], '4');

    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) { v.texts[kPin] = "56"; }));
    EXPECT_EQ(image[6], '5');
    EXPECT_EQ(image[7], '6');
    // A shorter PIN writes its digits and then a zero terminator, and later bytes keep their old
    // values. Reading stops at the terminator, so "56" comes back despite the '4' at byte 9.
    EXPECT_EQ(image[8], 0);
    EXPECT_EQ(image[9], '4');
    EXPECT_EQ(Reopen(image).texts.at(kPin), "56");

    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) { v.texts[kPin] = ""; }));
    // An empty PIN writes only the terminator at byte 6.
    EXPECT_EQ(image[6], 0);
    EXPECT_EQ(image[7], '6');
    EXPECT_EQ(Reopen(image).texts.at(kPin), "");
}

TEST(GeneralSettingsForm, PinWithANonDigitIsRefused) {
    // The PIN refuses any non-digit, including a leading space or a sign, although the integer
    // fields accept a leading space.
    for (const char* pin : {"12a4", " 123", "-1", "1.5"}) {
        ConfigImage image = test::NoisyImage();
        const ConfigImage before = image;
        EXPECT_EQ(EditAndConfirm(image, [&](ControlValues& v) { v.texts[kPin] = pin; }),
                  (ExchangeFailure{kPin, "PIN może zawierać tylko cyfry !"}))
            << pin;
        EXPECT_EQ(image, before);
    }
    ConfigImage image{};
    image[6] = '1';
    image[7] = 'x';
    image[8] = '3';
    EXPECT_EQ(Reopen(image).texts.at(kPin), "1");  // a stored PIN shows its leading digits
}

TEST(GeneralSettingsForm, NumbersAreStoredInTheirByteOrder) {
    struct Case {
        const char* period;
        std::uint8_t low, high;
    };
    // Multi-byte values are stored low byte first: 300 is 0x012C, giving 0x2C, then 0x01. " 7x" is
    // taken as 7, because the leading space is skipped and the trailing letter is ignored.
    for (const Case& c : {Case{"65535", 0xFF, 0xFF}, Case{"300", 0x2C, 0x01}, Case{" 7x", 7, 0}}) {
        ConfigImage image{};
        ASSERT_FALSE(EditAndConfirm(image, [&](ControlValues& v) {
            v.texts[kReportPeriod] = c.period;
            v.texts[kSmsLimit] = "255";
            v.texts[kGsmNetwork] = "99";
        }));
        EXPECT_EQ(image[field::kReportPeriod.offset], c.low);
        EXPECT_EQ(image[field::kReportPeriod.offset + 1], c.high);
        EXPECT_EQ(image[field::kSmsLimit], 255);
        EXPECT_EQ(image[field::kGsmNetwork], 99);
    }
    ConfigImage image{};
    image[field::kGsmNetwork] = 150;
    // 150 is above 99, so it loads as "0", and confirming without edits writes 0 back.
    EXPECT_EQ(Reopen(image).texts.at(kGsmNetwork), "0");
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues&) {}));
    EXPECT_EQ(image[field::kGsmNetwork], 0);
}

TEST(GeneralSettingsForm, FlagBytesAreRewrittenWholeAndTheHiddenBitIsCarried) {
    ConfigImage image{};
    image[field::kFunctionsA] = 0xFF;
    image[field::kFunctionsB] = 0xFF;
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues&) {}));
    // Loading 0xFF ticks every box, and storing rebuilds each byte from the form's state, which
    // gives 0x0F and 0x6F. Any bit the form does not keep is dropped.
    EXPECT_EQ(image[field::kFunctionsA], 0x0F);
    EXPECT_EQ(image[field::kFunctionsB], 0x6F);

    image[field::kFunctionsB] = 0x04;
    ASSERT_FALSE(
        EditAndConfirm(image, [](ControlValues& v) { v.checks[kOutputRetention] = true; }));
    // The existing 0x04 survives the rewrite, and the ticked retention box adds its own bit, which
    // gives 0x05.
    EXPECT_EQ(image[field::kFunctionsB], 0x05);

    struct Box {
        int id;
        std::size_t offset;
        std::uint8_t mask;
    };
    const Box boxes[] = {
        {kSmsLimitActive, field::kFunctionsA, mask::kSmsLimitActive},
        {kPeriodicReportActive, field::kFunctionsA, mask::kPeriodicReportActive},
        {kThermostatT1Active, field::kFunctionsA, mask::kThermostatT1Active},
        {kThermostatT2Active, field::kFunctionsA, mask::kThermostatT2Active},
        {kOutputRetention, field::kFunctionsB, mask::kOutputRetention},
        {kP1BlockedByL1, field::kFunctionsB, mask::kP1BlockedByL1},
        {kP1PulseAfterClip, field::kFunctionsB, mask::kP1PulseAfterClip},
        {kReportT1Crossings, field::kFunctionsB, mask::kReportT1Crossings},
        {kReportT2Crossings, field::kFunctionsB, mask::kReportT2Crossings},
    };
    for (const Box& box : boxes) {
        ConfigImage ticked{};
        ASSERT_FALSE(EditAndConfirm(ticked, [&](ControlValues& v) { v.checks[box.id] = true; }));
        EXPECT_EQ(ChangedOffsets(ConfigImage{}, ticked).count(box.offset), 1u) << box.id;
        // Only the ticked box's bit is set in its byte, and reopening the image ticks that same
        // box.
        EXPECT_EQ(ticked[box.offset], box.mask) << box.id;
        EXPECT_TRUE(Reopen(ticked).checks.at(box.id)) << box.id;
    }
}

TEST(GeneralSettingsForm, WritesItsOwnBytesAndNothingElse) {
    // The form's own bytes: the range 6 to 49 from Offsets plus the listed single bytes. A changed
    // byte outside this set fails the test.
    std::set<std::size_t> own = test::Offsets(6, 49);
    for (std::size_t k : {3, 501, 502, 504, 505, 507, 508, 509, 510, 511}) {
        own.insert(k);
    }
    // Twenty noise seeds with every text changed and every box flipped, so bits are both set and
    // cleared.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        ConfigImage image = test::NoisyImage(seed);
        const ConfigImage before = image;
        ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) {
            for (int id : {kSmsc, kPhone1, kPhone2, kPhone3}) {
                v.texts[id] = "+4860012345678";
            }
            v.texts[kPin] = "9";
            for (int id : {kSmsLimit, kReportPeriod, kGsmNetwork}) {
                v.texts[id] = "42";
            }
            for (int id : {kT1Low, kT1High, kT2Low, kT2High}) {
                v.texts[id] = "-3";
            }
            for (auto& [id, ticked] : v.checks) {
                ticked = !ticked;
            }
        }));
        for (std::size_t k : ChangedOffsets(before, image)) {
            EXPECT_TRUE(own.count(k)) << "byte " << k << " seed " << seed;
        }
    }
}

TEST(GeneralSettingsForm, OperatorButtonsGiveInternationalNumbersThatStoreAsShown) {
    for (int id : {kTMobile, kOrange, kPlus, kPlay}) {
        // Each operator button gives a 12-character number starting with +48, which round-trips
        // unchanged through the SMSC field. An id that is not an operator button gives nullopt.
        const auto number = GeneralSettingsForm::OperatorSmscNumber(id);
        ASSERT_TRUE(number) << id;
        EXPECT_EQ(number->size(), 12u);
        EXPECT_EQ(number->substr(0, 3), "+48");
        ConfigImage image{};
        ASSERT_FALSE(EditAndConfirm(image, [&](ControlValues& v) { v.texts[kSmsc] = *number; }));
        EXPECT_EQ(Reopen(image).texts.at(kSmsc), *number);
    }
    EXPECT_EQ(GeneralSettingsForm::OperatorSmscNumber(kSmsc), std::nullopt);
}

}  // namespace
}  // namespace telikon
