/*
 * Tests the configuration file as a whole. On disk the file is the image XORed byte by byte with
 * kFileKey. A save stores the checksum first, and a read accepts the file only when that checksum
 * holds. A read ignores bytes past the image size, pads a short file with 0xFF, and leaves the
 * target image untouched when it refuses. The tests also cover how a save reports a bad target,
 * and how the program's arguments become the startup file name.
 */
#include <gtest/gtest.h>

#include "Checksum.h"
#include "ConfigFile.h"
#include "ConfigFileTestUtil.h"
#include "FileKey.h"
#include "ImageLayout.h"
#include "TempDir.h"

namespace telikon {
namespace {

using test::FileBytesOf;
using test::RandomImage;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(FileKeyTest, IsTheDocumentedSplitMix64Table) {
    // Regenerates the key the SplitMix64 way: advance the state by the constant, mix it, and let
    // each 64-bit result supply eight key bytes, least significant first. ASSERT stops at the
    // first wrong byte and reports its index.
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
    // The random image had no valid checksum before the save. It matches now, so WriteConfigFile
    // stored the checksum into the caller's image as well as into the file.
    EXPECT_TRUE(ImageChecksumMatches(saved));  // the checksum stays in memory

    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    ASSERT_EQ(bytes.size(), kImageSize);
    for (std::size_t i = 0; i < kImageSize; ++i) {
        ASSERT_EQ(bytes[i], saved[i] ^ kFileKey[i]) << i;  // every byte scrambled, checksum too
    }

    ConfigImage loaded{};
    EXPECT_EQ(ReadConfigFile(file, loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, saved);

    // Reading the all-zero file over a random image shows that an accepted read replaces every
    // byte of the target.
    ConfigImage zero{};
    ASSERT_TRUE(WriteConfigFile(file, zero).ok());
    loaded = RandomImage(2);
    EXPECT_EQ(ReadConfigFile(file, loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, ConfigImage{});
}

TEST(ConfigFileTest, BytesAfterTheFirst1024AreIgnored) {
    TempDir dir;
    // FileBytesOf gives a valid 1024-byte file. The 100 appended bytes would spoil the checksum if
    // the read looked at them.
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
        // After scrambling, these bytes become 0xFF in the file, which is exactly what padding
        // would supply. They include the two checksum bytes, so the stored checksum is fixed too.
        image[i] = static_cast<std::uint8_t>(0xFF ^ kFileKey[i]);
    }
    // Only bytes 998 and 999 vary below, so the sum over bytes 0 to 997 is computed once.
    std::uint16_t prefix = 0;
    for (std::size_t i = 0; i < kLength - 2; ++i) {
        prefix = UpdateImageChecksum(prefix, image[i]);
    }
    bool found = false;
    // The search tries all 65536 pairs until the sum over the covered bytes equals the fixed
    // stored checksum. If no pair works, ASSERT_TRUE ends the test.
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
    // ScrambleImage is used rather than FileBytesOf because FileBytesOf would overwrite the
    // checksum that the search just satisfied.
    const ConfigFileBytes full = ScrambleImage(image);

    TempDir dir;
    WriteBytes(dir / "short.tkn", {full.begin(), full.begin() + kLength});
    ConfigImage loaded{};
    EXPECT_EQ(ReadConfigFile(dir / "short.tkn", loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, image);
}

TEST(ConfigFileTest, RejectedFileLeavesTheImageAsItWas) {
    TempDir dir;
    // The three files fail in different ways: a flipped byte, a file cut to 512 bytes that is
    // padded with 0xFF on reading, and a file with no bytes. Each must still be refused with a
    // reason that mentions the checksum.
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

TEST(ConfigFileTest, SaveOverADirectoryOrIntoAMissingFolderFails) {
    TempDir dir;
    // A save onto a directory must report BadTarget and leave the directory in place. A save into
    // a missing folder must report Failed with a reason, and must leave no stray file behind.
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

TEST(StartupFileNameTest, TakesTheArgumentTextWithoutDoubleQuotes) {
    // Only empty argument text gives the default name. Text made only of quotes gives an empty
    // name, which the last check shows cannot be opened. The cut to 1023 characters comes before
    // the quotes are removed: 1022 'x' plus "\"yz" is cut to 1022 'x' plus a quote, and dropping
    // the quote leaves 1022 'x'.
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
    // argv[0] is skipped and the remaining arguments are joined with single blanks, so a lone
    // program name gives "".
    const char* none[] = {"telikon-console"};
    EXPECT_EQ(ArgumentText(1, none), "");
    const char* two[] = {"telikon-console", "site 1.tkn", "/eeprom"};
    EXPECT_EQ(ArgumentText(3, two), "site 1.tkn /eeprom");
}

}  // namespace
}  // namespace telikon
