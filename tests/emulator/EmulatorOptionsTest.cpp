/*
 * Checks ParseEmulatorOptions three ways. One command line that mixes the "--name value" and
 * "--name=value" forms must fill every option field. A set of malformed lines must each fail with
 * a nonempty error. With Polish text chosen, the refusals and the usage text must read in Polish,
 * and after the language is set back, the usage text must read in English.
 */
#include "EmulatorOptions.h"

#include <gtest/gtest.h>

#include "Texts.h"

namespace telikon::emulator {
namespace {

TEST(EmulatorOptions, ParsesEveryOption) {
    std::string error;
    // "--version-text" followed by "" checks that an empty word is accepted as the value, not
    // taken as a missing one. The two "--fault" options, in either form, are kept in the order
    // given, so the second, "hangup:9", is faults[1].
    auto options =
        ParseEmulatorOptions({"--device", "/dev/ttyUSB0", "--image=mem.bin", "--fault", "silent@2",
                              "--fault=hangup:9", "--version-text", "", "--trace", "t.txt",
                              "--dump-on-exit", "d.bin", "--quiet", "--line-rate"},
                             error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->device, "/dev/ttyUSB0");
    EXPECT_EQ(options->imageFile, "mem.bin");
    EXPECT_EQ(options->versionText, "");
    ASSERT_EQ(options->faults.size(), 2u);
    EXPECT_EQ(options->faults[1].kind, FaultKind::HangUp);
    EXPECT_EQ(options->tracePath, "t.txt");
    EXPECT_EQ(options->dumpPath, "d.bin");
    EXPECT_TRUE(options->quiet);
    EXPECT_TRUE(options->lineRate);
}

TEST(EmulatorOptions, RejectsBadArguments) {
    // Each case fails for its own reason: an unknown option, a value-taking option last with
    // nothing after it, a value given to a flag, version text one byte over the 4-byte limit,
    // "--config" together with "--image", an unknown fault kind, and an empty value after "=".
    const std::vector<std::vector<std::string_view>> cases = {
        {"--bogus"},
        {"--trace"},
        {"--quiet=yes"},
        {"--version-text", "12345"},
        {"--config", "a.tkn", "--image", "b.bin"},
        {"--fault", "loud"},
        {"--dump-on-exit="},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(ParseEmulatorOptions(args, error).has_value()) << args.front();
        EXPECT_FALSE(error.empty()) << args.front();
    }
}

// The emulator is installed for users to try the tool: a Polish user reads its refusals and its
// help in Polish, with the option and fault names as they are typed.
TEST(EmulatorOptions, SaysWhyInTheUsersLanguage) {
    // The language setting outlives this test, so it is set back with an empty name at the end;
    // the last check shows that this restores English usage text.
    SetTextLanguage("pl");
    const struct {
        std::vector<std::string_view> args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "nieznany argument '--bogus'"},
        {{"--trace"}, "--trace wymaga wartości"},
        {{"--version-text", "12345"}, "--version-text przyjmuje najwyżej 4 B"},
        {{"--fault", "slow:99999"}, "usterka 'slow:99999': opóźnienie musi wynosić 0..60000 ms"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseEmulatorOptions(c.args, error).has_value()) << c.args.front();
        EXPECT_EQ(error, c.error);
    }
    const std::string usage = Tr(kEmulatorUsage);
    // rfind with start position 0 matches only at the beginning, so this is a starts-with check.
    EXPECT_EQ(usage.rfind("Użycie: telikon-emulator [opcje]\n", 0), 0U) << usage;
    EXPECT_NE(usage.find("  --fault RODZAJ[:WARTOŚĆ][@K]\n"), std::string::npos);
    SetTextLanguage("");
    EXPECT_EQ(std::string(Tr(kEmulatorUsage)).rfind("Usage: telikon-emulator [options]\n", 0), 0U);
}

}  // namespace
}  // namespace telikon::emulator
