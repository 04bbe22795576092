#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <string>

#include "Cp1250.h"

namespace telikon {
namespace {

// The C library's own conversion of one code page 1250 byte, or nothing when it has none.
std::optional<std::string> SystemCp1250ToUtf8(unsigned char byte) {
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        ADD_FAILURE() << "iconv cannot convert from CP1250";
        return std::nullopt;
    }
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == static_cast<size_t>(-1)) {
        return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(outPtr - out));
}

TEST(Cp1250Test, HighHalfAgreesWithTheCLibrary) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string cp1250(1, static_cast<char>(byte));
        const std::optional<std::string> expected =
            SystemCp1250ToUtf8(static_cast<unsigned char>(byte));
        if (expected) {
            EXPECT_EQ(Cp1250ToUtf8(cp1250), *expected) << std::hex << byte;
            EXPECT_EQ(Utf8ToCp1250(*expected), cp1250) << std::hex << byte;
        } else {
            EXPECT_EQ(Cp1250ToUtf8(cp1250), "\xEF\xBF\xBD") << std::hex << byte;
        }
    }
}

TEST(Cp1250Test, Utf8ToCp1250MarksWhatTheCodePageLacks) {
    EXPECT_EQ(Utf8ToCp1250("Zażółć gęślą jaźń"), "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1");
    EXPECT_EQ(Utf8ToCp1250("a\xE6\x97\xA5"
                           "b"),
              "a?b");                                  // a CJK character
    EXPECT_EQ(Utf8ToCp1250("\xF0\x9F\x98\x80"), "?");  // outside the basic plane
    EXPECT_EQ(Utf8ToCp1250("a\xC3"), "a?");            // cut-off sequence
    EXPECT_EQ(Utf8ToCp1250("\xC0\xA4x"), "??x");       // overlong form of "$" is no "$"
    EXPECT_EQ(Cp1250ToUtf8(Utf8ToCp1250("€ ± ß")), "€ ± ß");
}

// What refuses a text: a malformed sequence, not U+FFFD written out; a byte the page leaves
// undefined; a character the page lacks, which a "?" of the text's own is not.
TEST(Cp1250Test, FindsWhatNoTextOrNoCodePageCharacterIs) {
    EXPECT_EQ(FirstMalformedUtf8("a\xEF\xBF\xBD"
                                 "b"),
              std::nullopt);
    EXPECT_EQ(FirstMalformedUtf8("ab\xC0\xA4"), 2u);
    EXPECT_EQ(FirstMalformedUtf8("ab\xC5"), 2u);
    EXPECT_EQ(FirstUndefinedCp1250Byte("\x80\x82\x83"), 2u);
    EXPECT_EQ(FirstCharacterNotInCp1250("? € ż ĉ ż"), "ĉ");
    EXPECT_EQ(FirstCharacterNotInCp1250("a\xEF\xBF\xBD"), "\xEF\xBF\xBD");
    EXPECT_EQ(FirstCharacterNotInCp1250("?€ż"), std::nullopt);
}

TEST(Cp1250Test, StripsPolishLettersOnly) {
    EXPECT_EQ(StripPolishDiacritics(Utf8ToCp1250("Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ")),
              "Zazolc gesla jazn ACELNOSZZ");
    const std::string others = Utf8ToCp1250("é ü $ ©");
    EXPECT_EQ(StripPolishDiacritics(others), others);
}

}  // namespace
}  // namespace telikon
