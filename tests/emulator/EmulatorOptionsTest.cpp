#include "EmulatorOptions.h"

#include <gtest/gtest.h>

namespace telikon::emulator {
namespace {

TEST(EmulatorOptions, ParsesEveryOption) {
    std::string error;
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

}  // namespace
}  // namespace telikon::emulator
