/*
 * Tests the translation layer: the plural-rule evaluator, the validity check on compiled
 * catalogues, how languages are read from the environment, which catalogue a locale selects, how
 * values fill a pattern, and how numbers and dates are written in each language. Tests on the
 * Texts fixture change the process-wide text language, so they share a TearDown that puts it back.
 * Every other test passes its input in directly and leaves no state behind.
 */
#include <gtest/gtest.h>

#include <map>

#include "CompiledCatalogues.h"
#include "TextCatalogue.h"
#include "Texts.h"
#include "UserLanguage.h"

namespace telikon {
namespace {

// Each test chooses its language; the next one starts from English.
class Texts : public ::testing::Test {
  protected:
    // An empty locale selects no catalogue (the choices table below maps "" to ""), so the next
    // test starts from the untranslated English texts whatever this one chose.
    void TearDown() override { SetTextLanguage(""); }
};

TEST(PluralForm, FollowsTheCataloguesRule) {
    // The rule picks form 1 for counts ending in 2 to 4, except 12 to 14. For 22: n%10 is 2 and
    // n%100 is 22, which is at least 20, so form 1. For 112: n%100 is 12, so the last test fails
    // and form 2 is chosen.
    const std::string polish = "(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)";
    const std::map<std::uint64_t, long> forms = {{0, 2},  {1, 0},   {2, 1},   {4, 1},   {5, 2},
                                                 {12, 2}, {14, 2},  {21, 2},  {22, 1},  {24, 1},
                                                 {25, 2}, {112, 2}, {122, 1}, {1001, 2}};
    for (const auto& [count, form] : forms) {
        EXPECT_EQ(PluralForm(polish, count), form) << count;
    }
    // A rule with no "?" returns its value as the form index: "n != 1" gives 0 for one and 1 for
    // three.
    EXPECT_EQ(PluralForm("n != 1", 1), 0);
    EXPECT_EQ(PluralForm("n != 1", 3), 1);
    EXPECT_EQ(PluralForm("0", 3), 0);
    EXPECT_EQ(PluralForm("!(n<=1)", 1), 0);
    // Each broken rule yields -1 instead of a form. The rules are an empty rule, a modulo by zero,
    // an unclosed or unopened parenthesis, a "?" with no ":", an unknown name and an unknown
    // operator.
    for (const char* broken : {"", "n%0", "(n", "n ? 1", "x", "n == 1 )", "n =< 1"}) {
        EXPECT_EQ(PluralForm(broken, 1), -1) << broken;
    }
}

TEST(TextCatalogue, IgnoresBytesThatAreNotACatalogue) {
    // At least one catalogue must be compiled in, and the first one must pass untouched, or the
    // rejections below would prove nothing.
    ASSERT_GT(kCompiledCatalogueCount, 0u);
    const CompiledCatalogue& compiled = kCompiledCatalogues[0];
    EXPECT_TRUE(TextCatalogue(compiled.data, compiled.size).Valid());
    // Cut anywhere, a catalogue's tables point past its end.
    for (std::size_t size :
         {std::size_t{0}, std::size_t{27}, compiled.size / 2, compiled.size - 1}) {
        EXPECT_FALSE(TextCatalogue(compiled.data, size).Valid()) << size;
    }
    std::vector<unsigned char> spoiled(compiled.data, compiled.data + compiled.size);
    spoiled[20] = 0xff;  // the hash table's size: not read, so harmless
    spoiled[15] = 0x7f;  // the originals' table, far outside
    // Only the originals' offset points outside the data, since the spoiled hash-table size is not
    // read. That offset alone is enough to fail the check.
    EXPECT_FALSE(TextCatalogue(spoiled.data(), spoiled.size()).Valid());
    const unsigned char text[] = "plain text, not a catalogue at all";
    // Ordinary text is rejected; its sizeof includes the terminating zero.
    EXPECT_FALSE(TextCatalogue(text, sizeof text).Valid());
}

TEST(UserLanguage, ReadsTheEnvironmentAsGettextDoes) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> languages;
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty LC_ALL counts as unset. A C
    // or POSIX locale gives no language at all, and then LANGUAGE is ignored. LANGUAGE is split on
    // colons, its empty entries are dropped, and it takes priority over LANG.
    const std::vector<Case> cases = {
        {{}, {}},
        {{{"LANG", "pl_PL.UTF-8"}}, {"pl_PL.UTF-8"}},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "pl"}}, {}},  // LANGUAGE means nothing in C
        {{{"LC_ALL", "POSIX"}, {"LANG", "pl_PL.UTF-8"}}, {}},
        {{{"LC_MESSAGES", "pl_PL.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, {"pl_PL.UTF-8"}},
        {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "pl_PL.UTF-8"}}, {"en_US.UTF-8"}},
        {{{"LC_ALL", ""}, {"LANG", "pl_PL"}}, {"pl_PL"}},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:pl::en"}}, {"fr", "pl", "en"}},
    };
    for (const Case& c : cases) {
        // The lookup stands in for getenv, with nullptr for a variable that is not set, so no case
        // touches the process environment.
        const auto languages = LanguagesFromEnvironment([&c](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(languages, c.languages) << ::testing::PrintToString(c.environment);
    }
}

TEST_F(Texts, ChoosesACatalogueByTheLocalesLanguage) {
    // Only the language before "_", "." or "@" counts, and a language without a compiled catalogue
    // falls back to "", as German does here.
    const std::vector<std::pair<std::string, std::string>> choices = {
        {"pl", "pl"},
        {"pl_PL", "pl"},
        {"pl_PL.UTF-8@euro", "pl"},
        {"en_US.UTF-8", ""},
        {"de_DE.UTF-8", ""},
        {"C", ""},
        {"", ""},
    };
    for (const auto& [locale, language] : choices) {
        SetTextLanguage(locale);
        EXPECT_EQ(TextLanguage(), language) << locale;
    }
    // Only a Polish catalogue is compiled in.
    EXPECT_EQ(CatalogueLanguages(), std::vector<std::string>{"pl"});
}

TEST_F(Texts, FillsPlacesInOrderOrByNumber) {
    // Each pattern is filled with the int 3 and the string "10". "%2$s" takes the second value by
    // its number, and "%%" writes one percent sign. A "%" not followed by "s", "d" or a number
    // with "$" is copied as it stands.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%s of %s", "3 of 10"},
        {"%2$s, %1$s", "10, 3"},
        {"100%% of %d", "100% of 3"},
        {"%s %s %s", "3 10 "},  // a missing value leaves its place empty
        {"a % sign, %5 and %", "a % sign, %5 and %"},
    };
    for (const auto& [pattern, text] : cases) {
        EXPECT_EQ(Format(pattern, 3, std::string("10")), text) << pattern;
    }
}

TEST_F(Texts, WritesNumbersDatesAndTimesAsTheLanguageDoes) {
    // std::tm counts months from 0 and years from 1900, so these fields are 4 December 2026 at
    // 17:04:05.
    std::tm at{};
    at.tm_year = 2026 - 1900;
    at.tm_mon = 11;
    at.tm_mday = 4;
    at.tm_hour = 17;
    at.tm_min = 4;
    at.tm_sec = 5;
    EXPECT_EQ(DecimalText(12.345, 1), "12.3");
    // Rounding -0.5 to no decimals keeps the minus sign.
    EXPECT_EQ(DecimalText(-0.5, 0), "-0");
    EXPECT_EQ(DateTimeText(at), "2026-12-04 17:04:05");
    SetTextLanguage("pl");
    // In Polish the decimal sign is a comma and the date is day.month.year; 12.345 rounds to 12,35
    // at two decimals.
    EXPECT_EQ(DecimalText(12.345, 2), "12,35");
    EXPECT_EQ(DecimalText(7, 0), "7");
    EXPECT_EQ(DateTimeText(at), "04.12.2026 17:04:05");
    EXPECT_EQ(TimeText(at), "17:04:05");
}

TEST_F(Texts, FallsBackToTheEnglishText) {
    SetTextLanguage("pl");
    // A text missing from the catalogue comes back as the very English text passed in, with the
    // English plural rule choosing between the two forms.
    EXPECT_STREQ(Tr("a text no catalogue has"), "a text no catalogue has");
    EXPECT_STREQ(TrContext("no such context", "."), ".");
    EXPECT_STREQ(TrPlural("%s unit", "%s units", 1), "%s unit");
    EXPECT_STREQ(TrPlural("%s unit", "%s units", 5), "%s units");
    // The "decimal sign" context does have a Polish entry, so the same "." comes back as ",".
    EXPECT_STREQ(TrContext("decimal sign", "."), ",");
}

}  // namespace
}  // namespace telikon
