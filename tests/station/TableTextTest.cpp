/*
 * Tests that raw table bytes are decoded into UTF-8 text, or refused with a numbered line and a
 * reason. Each case gives the bytes and an optional named encoding. It expects the encoding that
 * was read, the UTF-8 result and the refusal text. The cases cover a byte-order mark, guessing, a
 * named encoding that overrides guessing, undefined bytes and zero bytes. A second test checks
 * which option spellings name an encoding.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TableText.h"

namespace telikon::station {
namespace {

using Encoding = TableEncoding;

// One row of the table-driven test; an empty `named` means the decoder must choose the encoding
// itself, and `text` stays empty in every refused case.
struct Case {
    const char* what;
    std::string bytes;
    std::optional<Encoding> named;
    Encoding read;
    std::string text;     // when read
    std::string problem;  // "LINE: reason" when refused
};

// What a spreadsheet writes: "Klatka Ź;Pożar łazienka" in each encoding.
const std::string kUtf8Row =
    "Klatka \xC5\xB9;Po\xC5\xBC"
    "ar \xC5\x82"
    "azienka\n";
// The same row in single-byte form; the guessed case expects it to come back exactly as kUtf8Row.
const std::string kCp1250Row =
    "Klatka \x8F;Po\xBF"
    "ar \xB3"
    "azienka\n";

TEST(TableText, ReadsUtf8OrWindows1250AndRefusesWhatIsNeither) {
    // Problem lines count from 1: in "an undefined byte guessed" the 0x81 sits on the third line.
    // After a byte-order mark the input is held to UTF-8, so later single-byte letters are refused
    // rather than guessed.
    const std::vector<Case> cases{
        {"UTF-8", "unit\n" + kUtf8Row, {}, Encoding::Utf8, "unit\n" + kUtf8Row, ""},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBFunit\n" + kUtf8Row,
         {},
         Encoding::Utf8,
         "unit\n" + kUtf8Row,
         ""},
        {"Windows-1250 guessed",
         "unit\n" + kCp1250Row,
         {},
         Encoding::Windows1250,
         "unit\n" + kUtf8Row,
         ""},
        // "ÓŁ" in Windows-1250 is also a valid UTF-8 character: only the option tells them apart.
        {"Windows-1250 named on valid UTF-8", "\xD3\xA3", Encoding::Windows1250,
         Encoding::Windows1250, "\xC3\x93\xC5\x81", ""},
        {"UTF-8 named on Windows-1250", "unit\n" + kCp1250Row, Encoding::Utf8, Encoding::Utf8, "",
         "2: not valid UTF-8: byte 0x8F begins no character"},
        {"a byte-order mark, then Windows-1250",
         "\xEF\xBB\xBFunit\n\n" + kCp1250Row,
         {},
         Encoding::Utf8,
         "",
         "3: not valid UTF-8: byte 0x8F begins no character"},
        {"an undefined byte guessed",
         "unit\nA\nB\x81\n",
         {},
         Encoding::Windows1250,
         "",
         "3: neither UTF-8 nor Windows-1250: byte 0x81 is no Windows-1250 character"},
        {"an undefined byte named", "unit\n" + kCp1250Row + "\x98", Encoding::Windows1250,
         Encoding::Windows1250, "", "3: byte 0x98 is no Windows-1250 character"},
        {"UTF-16",
         std::string("\xFF\xFEu\0n\0i\0t\0", 10),
         {},
         Encoding::Utf8,
         "",
         "1: a zero byte: not a text table (save a UTF-16 table as CSV)"},
    };
    for (const Case& c : cases) {
        // Labels any failing expectation with the case's name, since all cases share one test.
        SCOPED_TRACE(c.what);
        const TableText decoded = DecodeTableText(c.bytes, c.named);
        EXPECT_EQ(decoded.encoding, c.read);
        EXPECT_EQ(decoded.utf8, c.text);
        // The problem is flattened into the same "LINE: reason" form, or empty when there is none,
        // so a missing or an extra refusal fails this one comparison.
        const std::string problem =
            decoded.problem ? std::to_string(decoded.problem->line) + ": " + decoded.problem->reason
                            : "";
        EXPECT_EQ(problem, c.problem);
    }
}

// Only the whole names are taken: a shortened name ("windows-125") or another alias ("cp1250")
// gives nullopt.
TEST(TableText, NamesEachEncodingAsTheOptionTakesIt) {
    EXPECT_EQ(TableEncodingNamed("utf-8"), Encoding::Utf8);
    EXPECT_EQ(TableEncodingNamed("Windows-1250"), Encoding::Windows1250);
    EXPECT_EQ(TableEncodingNamed("windows-125"), std::nullopt);
    EXPECT_EQ(TableEncodingNamed("cp1250"), std::nullopt);
}

}  // namespace
}  // namespace telikon::station
