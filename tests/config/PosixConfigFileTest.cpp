// The configuration file on POSIX file systems: pipes and devices, a file size limit, the
// longest name, permissions and symbolic links.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "ConfigFile.h"
#include "ConfigFileTestUtil.h"

namespace telikon {
namespace {

using test::OnlyFileInFolder;
using test::RandomImage;
using test::ReadBytes;
using test::TempDir;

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

}  // namespace
}  // namespace telikon
