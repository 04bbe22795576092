#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Checksum.h"
#include "ConfigFile.h"
#include "ImageLayout.h"
#include "PhoneNumber.h"
#include "PortName.h"
#include "ScopedEnvironment.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::cli {
namespace {

using test::ReadBytes;
using test::RunTool;
using test::ScopedEnvironment;
using test::TempDir;
using test::ToolRun;
using test::WriteBytes;

// Runs the tool in `dir` with the arguments and an optional shell redirection of stdout.
ToolRun Telikon(const TempDir& dir, const std::vector<std::string>& args,
                const std::string& stdoutTo = "") {
    return RunTool(TELIKON_EXECUTABLE, dir, args, "", stdoutTo);
}

void Save(const std::filesystem::path& file, ConfigImage image) {
    ASSERT_TRUE(WriteConfigFile(file, image).ok());
}

int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TelikonToolTest, NewWritesTheZeroConfigurationAndKeepsExistingFiles) {
    TempDir dir;
    ToolRun run = Telikon(dir, {"new", "fresh.tkn"});
    EXPECT_EQ(run.code, 0) << run.err;
    ConfigImage image;
    image.fill(0x55);
    EXPECT_EQ(ReadConfigFile(dir / "fresh.tkn", image).code(), ReadResult::Accepted);
    EXPECT_EQ(image, ConfigImage{});

    ConfigImage other{};
    other[field::kGsmNetwork] = 26;
    Save(dir / "fresh.tkn", other);
    const std::vector<std::uint8_t> before = ReadBytes(dir / "fresh.tkn");
    run = Telikon(dir, {"new", "fresh.tkn"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(ReadBytes(dir / "fresh.tkn"), before);

    run = Telikon(dir, {"new", "--force", "fresh.tkn"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(ReadConfigFile(dir / "fresh.tkn", image).code(), ReadResult::Accepted);
    EXPECT_EQ(image, ConfigImage{});
}

TEST(TelikonToolTest, ShowsValidAndOverLongFiles) {
    TempDir dir;
    ConfigImage image{};
    EncodePhoneNumber("+48602951111", &image[field::kSmsc]);
    Save(dir / "site.tkn", image);
    std::vector<std::uint8_t> longer = ReadBytes(dir / "site.tkn");
    longer.resize(1500, 0x42);
    WriteBytes(dir / "long.tkn", longer);

    for (const char* name : {"site.tkn", "long.tkn"}) {
        const ToolRun run = Telikon(dir, {"show", name});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("SMSC:"), std::string::npos);
        EXPECT_NE(run.out.find("+48602951111"), std::string::npos);
    }

    const ToolRun json = Telikon(dir, {"show", "--json", "site.tkn"});
    EXPECT_EQ(json.code, 0);
    const auto parsed = nlohmann::json::parse(json.out);
    EXPECT_EQ(parsed.size(), 24u);
    EXPECT_EQ(parsed["smsc"], "+48602951111");
    EXPECT_EQ(parsed["checksum"], ComputeImageChecksum(image));
}

TEST(TelikonToolTest, BadInputIsOneLineOnStderrAndExitTwo) {
    TempDir dir;
    Save(dir / "good.tkn", ConfigImage{});
    std::vector<std::uint8_t> bytes = ReadBytes(dir / "good.tkn");
    bytes[100] ^= 0x10;
    WriteBytes(dir / "damaged.tkn", bytes);
    WriteBytes(dir / "short.tkn", {bytes.begin(), bytes.begin() + 700});
    std::filesystem::create_directory(dir / "folder.tkn");

    struct Case {
        std::vector<std::string> args;
        std::string mentioned;  // what the message must name
    };
    const Case cases[] = {
        {{"show", "missing.tkn"}, "missing.tkn"},
        {{"show", "damaged.tkn"}, "damaged.tkn"},
        {{"show", "--json", "short.tkn"}, "short.tkn"},
        {{"show", "folder.tkn"}, "folder.tkn"},
        {{"diff", "good.tkn", "damaged.tkn"}, "damaged.tkn"},
        {{"diff", "missing.tkn", "good.tkn"}, "missing.tkn"},
        {{"new", "folder.tkn"}, "folder.tkn"},
        {{"show", "--colour", "good.tkn"}, "--colour"},
        {{"show"}, "file"},
        {{"show", "good.tkn", "good.tkn"}, "good.tkn"},
        {{"frobnicate"}, "frobnicate"},
        {{}, "subcommand"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Telikon(dir, c.args);
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(run.code, 2) << args;
        EXPECT_EQ(run.out, "") << args;
        EXPECT_EQ(LineCount(run.err), 1) << args << run.err;
        EXPECT_EQ(run.err.rfind("telikon: ", 0), 0u) << args << run.err;
        EXPECT_NE(run.err.find(c.mentioned), std::string::npos) << args << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.tkn"));
}

TEST(TelikonToolTest, DiffExitsZeroWhenEqualAndOneWhenDifferent) {
    TempDir dir;
    ConfigImage image{};
    Save(dir / "a.tkn", image);
    Save(dir / "b.tkn", image);
    image[field::kSmsLimit] = 12;
    Save(dir / "c.tkn", image);

    ToolRun run = Telikon(dir, {"diff", "a.tkn", "b.tkn"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");

    run = Telikon(dir, {"diff", "a.tkn", "c.tkn"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Ograniczenie SMS, max: 0 SMS między raportami -> 12 SMS"),
              std::string::npos)
        << run.out;
}

TEST(TelikonToolTest, HelpForEveryCommand) {
    TempDir dir;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"new", "--help"},
                                                 {"show", "-h"},
                                                 {"diff", "--help"}}) {
        const ToolRun run = Telikon(dir, args);
        EXPECT_EQ(run.code, 0);
        EXPECT_NE(run.out.find("Usage: telikon"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST(TelikonToolTest, OutputThatCannotBeWrittenIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    TempDir dir;
    Save(dir / "a.tkn", ConfigImage{});
    const ToolRun run = Telikon(dir, {"show", "a.tkn"}, "/dev/full");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
}

// A units table that is no regular file is refused without being opened: a pipe nobody writes
// to must not hold the station.
TEST(TelikonToolTest, StationRefusesAUnitsTableThatIsNoRegularFile) {
    TempDir dir;
    ASSERT_EQ(Telikon(dir, {"new", "site.tkn"}).code, 0);
    ASSERT_EQ(::mkfifo((dir / "units.csv").c_str(), 0600), 0);
    const ToolRun run = Telikon(dir, {"station", "--template", "site.tkn", "--units", "units.csv",
                                      "--journal", "j.sqlite", "--port", "/dev/null"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "telikon: units.csv: is not a regular file\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "j.sqlite"));
}

// The user's own port assignments never reach a test, nor the tool a test runs: a ports.json in
// HOME's configuration folder that redirects COM1 is not seen, though the tool would take it
// without the test's folder.
TEST(TelikonToolTest, TheUsersPortAssignmentsAreNotSeen) {
    TempDir dir;
    const std::filesystem::path userFile = dir / "home/.config/telikon/ports.json";
    std::filesystem::create_directories(userFile.parent_path());
    const std::string planted = "{\"COM1\": \"/dev/null\"}\n";
    WriteBytes(userFile, {planted.begin(), planted.end()});
    const ScopedEnvironment home("HOME", (dir / "home").string());
    const ScopedEnvironment com1("TELIKON_COM1", std::nullopt);

    EXPECT_EQ(PortForNumber(1).device, DefaultPortDevice(1));
    // Unassigning writes the file it read: the user's stays as it was.
    ToolRun run = Telikon(dir, {"ports", "unassign", "COM1"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(test::TextOf(userFile), planted);

    run = RunTool(TELIKON_EXECUTABLE, dir, {"version", "-p", "COM1"}, "env -u XDG_CONFIG_HOME");
    EXPECT_NE(run.out.find("/dev/null"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace telikon::cli
