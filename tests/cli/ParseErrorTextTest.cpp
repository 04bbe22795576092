/*
 * Checks ParseErrorText, which rewords CLI11's parse-error messages in the selected text language.
 * Each case parses a command line that CLI11 refuses. With no language set, it expects the English
 * message back unchanged; with "pl", it expects the given Polish wording. The fixture resets the
 * language after each test, so a failed assertion cannot leave Polish selected for later tests.
 */
#include "ParseErrorText.h"

#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "Texts.h"

namespace telikon::cli {
namespace {

class ParseErrorTextTest : public ::testing::Test {
  protected:
    void TearDown() override { SetTextLanguage(""); }
};

// What CLI11 says about `args` on a small command line like the tool's.
std::string ParseFailure(std::vector<std::string> args) {
    CLI::App app{"test", "telikon"};
    // Keeps the parse the same on every platform, so "/..." arguments are never read as options.
    app.allow_windows_style_options(false);
    auto* show = app.add_subcommand("show", "");
    std::string file;
    int seconds = 0;
    bool json = false;
    bool csv = false;
    show->add_option("file", file, "")->required();
    show->add_option("--every", seconds, "")->check(CLI::Range(5, 60));
    auto* jsonFlag = show->add_flag("--json", json, "");
    show->add_flag("--csv", csv, "")->excludes(jsonFlag);
    app.require_subcommand(1);
    // CLI11 takes argv[0] as the program's name; the pointers in argv stay valid only while `args`
    // is left unchanged.
    args.insert(args.begin(), "telikon");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // An empty result means the line was accepted, which the test treats as a broken case.
        return e.what();
    }
    return "";
}

TEST_F(ParseErrorTextTest, CliElevensMessagesInPolishAndAsTheyAreInEnglish) {
    struct Case {
        std::vector<std::string> args;
        const char* polish;
    };
    // A non-number ("often") gets the same Polish text as the out-of-range 3. A missing value
    // keeps CLI11's own type text, "INT:INT in [5 - 60]".
    const Case cases[] = {
        {{"show", "a.tkn", "--colour"}, "nieoczekiwany argument: --colour"},
        {{"show", "a.tkn", "b.tkn", "--x"}, "nieoczekiwane argumenty: --x b.tkn"},
        {{"show"}, "brak wymaganego argumentu file"},
        {{}, "wymagane jest polecenie"},
        {{"show", "a.tkn", "--every", "3"}, "--every: wartość 3 spoza zakresu od 5 do 60"},
        {{"show", "a.tkn", "--every", "often"}, "--every: wartość often spoza zakresu od 5 do 60"},
        {{"show", "a.tkn", "--every"},
         "--every: brak wymaganych wartości typu INT:INT in [5 - 60] (potrzeba: 1)"},
        {{"show", "a.tkn", "--json", "--csv"}, "--json wyklucza --csv"},
    };
    for (const Case& c : cases) {
        const std::string what = ParseFailure(c.args);
        ASSERT_FALSE(what.empty()) << ::testing::PrintToString(c.args);
        SetTextLanguage("");
        EXPECT_EQ(ParseErrorText(what), what);
        SetTextLanguage("pl");
        EXPECT_EQ(ParseErrorText(what), c.polish) << what;
    }
}

TEST_F(ParseErrorTextTest, AMessageOfAnUnknownShapeIsPassedThrough) {
    SetTextLanguage("pl");
    // A message with no known shape comes back word for word, even with Polish selected.
    EXPECT_EQ(ParseErrorText("Something CLI11 may say one day"), "Something CLI11 may say one day");
}

}  // namespace
}  // namespace telikon::cli
