/*
 * Tests how the SMS texts form maps image bytes to edit texts and back, using the shared helpers
 * that load an image, change the control values, confirm and store. As the expectations show, five
 * 40-byte fields lie at offsets 50, 90, 130, 170 and 210, and a text shorter than its field ends
 * with a 0 byte. A 0 or 255 byte at a field's start shows the field empty. Bytes from 128 up are
 * shown as "$" and three digits, a stored "$" as "$036", and each such code counts as one stored
 * byte. A failed check names the first failing field by offset and leaves the image untouched.
 */
#include "SmsTextsForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "FormTestUtil.h"
#include "ImageTestUtil.h"

namespace telikon {
namespace {

using namespace sms_id;

// The helpers' result is false when the form accepts, so ASSERT_FALSE means the values were taken
// and stored; Reopen gives the control values shown for an image.
constexpr auto EditAndConfirm = &test::EditAndConfirm<SmsTextsForm>;
constexpr auto Reopen = &test::Reopen<SmsTextsForm>;

// Copies n bytes from offset, so a field or a tail of one compares as a vector.
std::vector<std::uint8_t> Bytes(const ConfigImage& image, std::size_t offset, std::size_t n) {
    return {image.begin() + offset, image.begin() + offset + n};
}

TEST(SmsTextsForm, FieldsStartingWithAnEndByteShowEmpty) {
    ConfigImage image = test::NoisyImage();
    // Each field ends at its first byte, so the noise after it is not shown.
    image[50] = 0;
    image[90] = 255;
    const ControlValues shown = Reopen(image);
    EXPECT_EQ(shown.texts.at(kL1Off), "");
    EXPECT_EQ(shown.texts.at(kL1On), "");
}

TEST(SmsTextsForm, EmptyTextStoresOneEndByteAndKeepsTheRestOfItsField) {
    ConfigImage image = test::NoisyImage();
    const ConfigImage before = image;
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) { v.texts[kL2On] = ""; }));
    EXPECT_EQ(image[170], 0);
    // The 39 bytes after the end byte, up to the next field at 210, keep their noise.
    EXPECT_EQ(Bytes(image, 171, 39), Bytes(before, 171, 39));
}

TEST(SmsTextsForm, FortyPlainCharactersFillTheFieldWithoutRunningIntoTheNext) {
    ConfigImage image{};
    image.fill('z');
    const std::string forty(40, 'a');
    ASSERT_FALSE(EditAndConfirm(image, [&](ControlValues& v) { v.texts[kL1Off] = forty; }));
    EXPECT_EQ(Bytes(image, 50, 40), std::vector<std::uint8_t>(40, 'a'));
    // A full 40-byte text gets no end byte, so offset 90, the next field's first byte, keeps its
    // 'z'.
    EXPECT_EQ(image[90], 'z');
    EXPECT_EQ(Reopen(image).texts.at(kL1Off), forty);
}

TEST(SmsTextsForm, CodesCountAsOneStoredByte) {
    ConfigImage image{};
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) { v.texts[kReport] = "Temp $174 C"; }));
    // Each "$174" is one stored byte: 11 characters store as 8 bytes plus the end byte.
    EXPECT_EQ(Bytes(image, 210, 9),
              (std::vector<std::uint8_t>{'T', 'e', 'm', 'p', ' ', 174, ' ', 'C', 0}));
    EXPECT_EQ(SmsTextsForm::StoredLength("Temp $174 C"), 8u);

    std::string seventy;
    for (int k = 0; k < 10; ++k) {
        // Each 7-character piece stores 4 bytes, so ten of them fill exactly 40; one more
        // character makes 41 and the form refuses it.
        seventy += "$170abc";
    }
    ASSERT_EQ(seventy.size(), 70u);
    EXPECT_EQ(SmsTextsForm::StoredLength(seventy), 40u);
    EXPECT_FALSE(EditAndConfirm(image, [&](ControlValues& v) { v.texts[kL2Off] = seventy; }));
    EXPECT_EQ(SmsTextsForm::StoredLength(seventy + "x"), 41u);
    EXPECT_TRUE(EditAndConfirm(image, [&](ControlValues& v) { v.texts[kL2Off] = seventy + "x"; }));
}

TEST(SmsTextsForm, EveryCodeByteRoundTripsThroughItsDollarForm) {
    // first takes 128, 168, 208 and 248; capped at 254, the last run repeats 254, so every byte
    // stays within 128 to 254.
    for (int first = 128; first <= 254; first += 40) {
        ConfigImage image{};
        for (int k = 0; k < 40; ++k) {
            image[130 + k] = static_cast<std::uint8_t>(std::min(254, first + k));
        }
        const ConfigImage before = image;
        const std::string shown = Reopen(image).texts.at(kL2Off);
        // 40 code bytes at 4 characters each give 160 characters.
        EXPECT_EQ(shown.size(), 160u);
        EXPECT_EQ(shown.substr(0, 4), "$" + std::to_string(first));
        ASSERT_FALSE(EditAndConfirm(image, [](ControlValues&) {}));
        // OK with no edits writes the same 40 bytes back, with no end byte added to the full
        // field.
        EXPECT_EQ(Bytes(image, 130, 40), Bytes(before, 130, 40));
    }
}

TEST(SmsTextsForm, StoredDollarSignIsShownAsItsCodeAndKeptByOk) {
    ConfigImage image = test::NoisyImage();
    const std::string stored = "$170 = $5";  // plain characters, as a file may hold them
    std::copy(stored.begin(), stored.end(), image.begin() + 90);
    image[90 + stored.size()] = 0;
    const ConfigImage before = image;
    // Each stored '$' shows as "$036", so the plain "$170" cannot be read back as code 170.
    EXPECT_EQ(Reopen(image).texts.at(kL1On), "$036170 = $0365");
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues&) {}));
    EXPECT_EQ(Bytes(image, 90, 40), Bytes(before, 90, 40));

    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) { v.texts[kReport] = "5$036"; }));
    // The code for '$' stores the plain character, followed by the end byte.
    EXPECT_EQ(Bytes(image, 210, 3), (std::vector<std::uint8_t>{'5', '$', 0}));
    EXPECT_EQ(Reopen(image).texts.at(kReport), "5$036");
}

TEST(SmsTextsForm, FailureNamesTheFirstTextByOffsetAndStoresNothing) {
    struct Case {
        std::function<void(ControlValues&)> edit;
        ExchangeFailure failure;
    };
    const std::string tooLong(41, 'x');
    // In the first case both L1 texts are too long; the one at offset 50 is named, not the one at
    // 90.
    const Case cases[] = {
        {[&](ControlValues& v) { v.texts[kL1On] = v.texts[kL1Off] = tooLong; },
         {kL1Off, "Tekst \"L1-wyłączenie\" za długi.\nMax. 40 znaków !"}},
        {[&](ControlValues& v) {
             // Here the text at 50 fits, so the named field is the one at 170.
             v.texts[kL1Off] = "fits";
             v.texts[kL2On] = tooLong;
         },
         {kL2On, "Tekst \"L2-WŁĄCZENIE\" za długi.\nMax. 40 znaków !"}},
        {[&](ControlValues& v) {
             // "$17" reaches the end of the text with only two digits.
             v.texts[kL1On] = "fits";
             v.texts[kReport] = "Temp $17";
         },
         {kReport, "Tekst \"RAPORT\": po znaku $ muszą stać trzy cyfry."}},
        {[&](ControlValues& v) { v.texts[kL2Off] = "$"; },
         {kL2Off, "Tekst \"L2-wyłączenie\": po znaku $ muszą stać trzy cyfry."}},
        {[&](ControlValues& v) { v.texts[kL2Off] = std::string(39, 'x') + "$12"; },
         {kL2Off, "Tekst \"L2-wyłączenie\": po znaku $ muszą stać trzy cyfry."}},
        {[&](ControlValues& v) { v.texts[kL2Off] = tooLong + "$1"; },
         {kL2Off, "Tekst \"L2-wyłączenie\" za długi.\nMax. 40 znaków !"}},
    };
    // In the last case a 41-character text is followed by an unfinished code, and the length
    // message is the one reported.
    for (const Case& c : cases) {
        ConfigImage image = test::NoisyImage();
        const ConfigImage before = image;
        EXPECT_EQ(EditAndConfirm(image, c.edit), c.failure);
        // A refused edit leaves every byte of the noisy image as it was.
        EXPECT_EQ(image, before);
    }
}

TEST(SmsTextsForm, PolishLettersAreStoredAsPlainLetters) {
    ConfigImage image{};
    ASSERT_FALSE(EditAndConfirm(image, [](ControlValues& v) {
        v.texts[kL1On] = "Zażółć gęślą jaźń ŁĄKA";
        v.texts[kL1Off] = "50°C";  // not a Polish letter: its top bit is cleared
    }));
    // Each Polish letter becomes its plain base letter, capitals included.
    EXPECT_EQ(Reopen(image).texts.at(kL1On), "Zazolc gesla jazn LAKA");
    EXPECT_EQ(Reopen(image).texts.at(kL1Off), "500C");  // ° is 0xB0 in code page 1250
    // A two-byte UTF-8 letter counts as one stored byte.
    EXPECT_EQ(SmsTextsForm::StoredLength("żółw"), 4u);
}

TEST(SmsTextsForm, WritesOnlyTheFiveTextFieldsAndLeavesHiddenEditsEmpty) {
    ConfigImage image = test::NoisyImage();
    const ConfigImage before = image;
    SmsTextsForm form;
    form.Load(image);
    ControlValues values = form.Show();
    // These control ids are present in the shown values but empty.
    for (int id : {1019, 1021, 1022, 1023, 1024, 1025}) {
        EXPECT_EQ(values.texts.at(id), "") << id;
    }
    // kFields lists the five text controls, each given a text with one code.
    for (const SmsTextField& f : SmsTextsForm::kFields) {
        values.texts[f.controlId] = "Alarm $170";
    }
    // Take must accept the values before Store writes them.
    ASSERT_FALSE(form.Take(values));
    form.Store(image);
    // Every changed byte lies within offsets 50 to 249, the five 40-byte fields.
    EXPECT_TRUE(std::ranges::includes(test::Offsets(50, 249), test::ChangedOffsets(before, image)));
    EXPECT_EQ(Reopen(image).texts.at(kReport), "Alarm $170");
}

TEST(SmsCodesList, HoldsTheTableLinesEachEndedByCrLf) {
    const std::string text = SmsCodesListText();
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits on each CR LF; text after the last one stays unread and leaves start short of the
    // size.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size());  // nothing after the last CR LF
    const std::vector<std::string> expected(kSmsCodesListLines.begin(), kSmsCodesListLines.end());
    EXPECT_EQ(lines, expected);
    // These code numbers must not appear anywhere in the list.
    for (const char* absent : {"$173", "$179", "$180", "$182", "$183"}) {
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    }
}

}  // namespace
}  // namespace telikon
