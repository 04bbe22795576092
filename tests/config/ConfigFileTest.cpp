#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <random>

#include "Checksum.h"
#include "ConfigFile.h"
#include "FileKey.h"
#include "ImageLayout.h"
#include "TempDir.h"

namespace telikon {
namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

ConfigImage RandomImage(unsigned seed) {
    std::mt19937 random(seed);
    ConfigImage image;
    for (auto& byte : image) {
        byte = static_cast<std::uint8_t>(random());
    }
    return image;
}

std::vector<std::uint8_t> FileBytesOf(ConfigImage image) {
    StoreImageChecksum(image);
    const ConfigFileBytes bytes = ScrambleImage(image);
    return {bytes.begin(), bytes.end()};
}

bool OnlyFileInFolder(const TempDir& dir, const std::string& name) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    return names == std::vector<std::string>{name};
}

TEST(FileKeyTest, IsTheDocumentedSplitMix64Table) {
    std::uint64_t state = 0x54454C494B4F4E31ull;
    for (std::size_t i = 0; i < kImageSize; i += 8) {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        for (std::size_t b = 0; b < 8; ++b) {
            ASSERT_EQ(kFileKey[i + b], static_cast<std::uint8_t>(z >> (8 * b))) << i + b;
        }
    }
}

TEST(ConfigFileTest, SaveThenReadGivesTheSameImage) {
    TempDir dir;
    const auto file = dir / "a.tkn";
    ConfigImage saved = RandomImage(1);
    ASSERT_TRUE(WriteConfigFile(file, saved).ok());
    EXPECT_TRUE(ImageChecksumMatches(saved));  // the checksum stays in memory

    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), kImageSize);
    for (std::size_t i = 0; i < kImageSize; ++i) {
        ASSERT_EQ(bytes[i], saved[i] ^ kFileKey[i]) << i;  // every byte scrambled, checksum too
    }

    ConfigImage loaded{};
    EXPECT_EQ(ReadConfigFile(file, loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, saved);

    ConfigImage zero{};
    ASSERT_TRUE(WriteConfigFile(file, zero).ok());
    loaded = RandomImage(2);
    EXPECT_EQ(ReadConfigFile(file, loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, ConfigImage{});
}

TEST(ConfigFileTest, SavesUnderANameOfTheLongestLength) {
    TempDir dir;
    const std::string name = std::string(251, 'n') + ".tkn";  // 255, the most a name may have
    ConfigImage image = RandomImage(12);
    const WriteStatus status = WriteConfigFile(dir / name, image);
    ASSERT_TRUE(status.ok()) << status.reason();
    ConfigImage loaded{};
    EXPECT_EQ(ReadConfigFile(dir / name, loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, image);
    EXPECT_TRUE(OnlyFileInFolder(dir, name));
}

TEST(ConfigFileTest, BytesAfterTheFirst1024AreIgnored) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = FileBytesOf(RandomImage(3));
    bytes.insert(bytes.end(), 100, 0x55);
    WriteBytes(dir / "long.tkn", bytes);
    ConfigImage image{};
    EXPECT_EQ(ReadConfigFile(dir / "long.tkn", image).code(), ReadResult::Accepted);
}

TEST(ConfigFileTest, MissingBytesOfAShortFileReadAs0xFF) {
    // An image whose file form ends in 24 bytes 0xFF, with bytes 998 and 999 chosen so that its
    // checksum holds; the file without those 24 bytes must load as the same image.
    constexpr std::size_t kLength = 1000;
    ConfigImage image = RandomImage(4);
    for (std::size_t i = kLength; i < kImageSize; ++i) {
        image[i] = static_cast<std::uint8_t>(0xFF ^ kFileKey[i]);
    }
    std::uint16_t prefix = 0;
    for (std::size_t i = 0; i < kLength - 2; ++i) {
        prefix = UpdateImageChecksum(prefix, image[i]);
    }
    bool found = false;
    for (unsigned pair = 0; pair < 0x10000 && !found; ++pair) {
        image[kLength - 2] = static_cast<std::uint8_t>(pair >> 8);
        image[kLength - 1] = static_cast<std::uint8_t>(pair);
        std::uint16_t sum = prefix;
        for (std::size_t i = kLength - 2; i < field::kChecksummedLength; ++i) {
            sum = UpdateImageChecksum(sum, image[i]);
        }
        found = sum == StoredImageChecksum(image);
    }
    ASSERT_TRUE(found);
    const ConfigFileBytes full = ScrambleImage(image);

    TempDir dir;
    WriteBytes(dir / "short.tkn", {full.begin(), full.begin() + kLength});
    ConfigImage loaded{};
    EXPECT_EQ(ReadConfigFile(dir / "short.tkn", loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, image);
}

TEST(ConfigFileTest, RejectedFileLeavesTheImageAsItWas) {
    TempDir dir;
    std::vector<std::uint8_t> bytes = FileBytesOf(RandomImage(5));
    bytes[600] ^= 0x01;
    WriteBytes(dir / "damaged.tkn", bytes);
    WriteBytes(dir / "truncated.tkn", {bytes.begin(), bytes.begin() + 512});
    WriteBytes(dir / "empty.tkn", {});

    for (const char* name : {"damaged.tkn", "truncated.tkn", "empty.tkn"}) {
        const ConfigImage before = RandomImage(6);
        ConfigImage image = before;
        const ReadStatus read = ReadConfigFile(dir / name, image);
        EXPECT_EQ(read.code(), ReadResult::Rejected) << name;
        EXPECT_EQ(image, before) << name;
        EXPECT_NE(read.reason().find("checksum"), std::string::npos);
    }
}

TEST(ConfigFileTest, WhatIsNoRegularFileIsNotOpened) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path path;
        const char* reason;
    };
    for (const Case& c :
         {Case{dir / "missing.tkn", "No such file"}, Case{dir.path(), "is a directory"},
          Case{dir / "pipe", "not a regular file"},  // must not wait for a writer
          Case{"/dev/zero", "not a regular file"},   // a device is not even opened
          Case{"", "No such file"}}) {
        const ConfigImage before = RandomImage(7);
        ConfigImage image = before;
        const ReadStatus read = ReadConfigFile(c.path, image);
        EXPECT_EQ(read.code(), ReadResult::NotOpened) << c.path;
        EXPECT_EQ(image, before);
        EXPECT_NE(read.reason().find(c.reason), std::string::npos) << read.reason();
    }
}

TEST(ConfigFileTest, FailedSaveReportsAndKeepsTheOldFile) {
    TempDir dir;
    const auto file = dir / "keep.tkn";
    ConfigImage old = RandomImage(8);
    ASSERT_TRUE(WriteConfigFile(file, old).ok());
    const std::vector<std::uint8_t> oldBytes = ReadBytes(file);

    // Let no file grow beyond 500 bytes, so that the save's write comes up short.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlimit saved = limit;
    limit.rlim_cur = 500;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    ConfigImage image = RandomImage(9);
    const WriteStatus status = WriteConfigFile(file, image);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(status.code(), WriteError::Failed);
    EXPECT_EQ(status.reason(), "cannot write: File too large");
    EXPECT_EQ(ReadBytes(file), oldBytes);
    EXPECT_TRUE(OnlyFileInFolder(dir, "keep.tkn"));  // no temporary file left behind
}

TEST(ConfigFileTest, SaveOverADirectoryOrIntoAMissingFolderFails) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.tkn");
    ConfigImage image{};
    WriteStatus status = WriteConfigFile(dir / "folder.tkn", image);
    EXPECT_EQ(status.code(), WriteError::BadTarget);
    EXPECT_EQ(status.reason(), "is a directory");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.tkn"));

    status = WriteConfigFile(dir / "no" / "such.tkn", image);
    EXPECT_EQ(status.code(), WriteError::Failed);
    EXPECT_FALSE(status.reason().empty());
    EXPECT_TRUE(OnlyFileInFolder(dir, "folder.tkn"));
}

// A save keeps the file's permissions, and replaces a symbolic link in the file's place rather
// than write through it into a file elsewhere.
TEST(ConfigFileTest, SaveKeepsPermissionsAndReplacesSymbolicLinks) {
    TempDir dir;
    const auto file = dir / "real.tkn";
    const ConfigImage old = RandomImage(10);
    ConfigImage image = old;
    ASSERT_TRUE(WriteConfigFile(file, image).ok());
    const auto ownerOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    std::filesystem::permissions(file, ownerOnly);
    image = RandomImage(13);
    ASSERT_TRUE(WriteConfigFile(file, image).ok());
    EXPECT_EQ(std::filesystem::status(file).permissions(), ownerOnly);
    const std::vector<std::uint8_t> fileBytes = ReadBytes(file);

    std::filesystem::create_symlink("real.tkn", dir / "link.tkn");
    image = RandomImage(11);
    ASSERT_TRUE(WriteConfigFile(dir / "link.tkn", image).ok());
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.tkn"));
    ConfigImage loaded{};
    EXPECT_EQ(ReadConfigFile(dir / "link.tkn", loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, image);
    EXPECT_EQ(ReadBytes(file), fileBytes);
    EXPECT_EQ(std::filesystem::status(file).permissions(), ownerOnly);
}

TEST(StartupFileNameTest, TakesTheArgumentTextWithoutDoubleQuotes) {
    EXPECT_EQ(StartupFileName(""), "default.tkn");
    EXPECT_EQ(StartupFileName("\"My files/site 1.tkn\""), "My files/site 1.tkn");
    EXPECT_EQ(StartupFileName("a\"b\"c.tkn"), "abc.tkn");
    EXPECT_EQ(StartupFileName("\"\"\""), "");
    EXPECT_EQ(StartupFileName("site.tkn /eeprom"), "site.tkn /eeprom");
    EXPECT_EQ(StartupFileName(std::string(1030, 'x')), std::string(1023, 'x'));
    EXPECT_EQ(StartupFileName(std::string(1022, 'x') + "\"yz"), std::string(1022, 'x'));

    ConfigImage image{};
    EXPECT_EQ(ReadConfigFile(StartupFileName("\"\""), image).code(), ReadResult::NotOpened);
}

TEST(StartupFileNameTest, ArgumentTextJoinsTheArgumentsWithBlanks) {
    const char* none[] = {"telikon-console"};
    EXPECT_EQ(ArgumentText(1, none), "");
    const char* two[] = {"telikon-console", "site 1.tkn", "/eeprom"};
    EXPECT_EQ(ArgumentText(3, two), "site 1.tkn /eeprom");
}

}  // namespace
}  // namespace telikon
