// The file writer and the configuration file read on Windows, where names are UTF-16, devices
// answer to plain names like "NUL" and links are reparse points.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AtomicFile.h"
#include "ConfigFile.h"
#include "ConfigFileTestUtil.h"
#include "Utf8Path.h"

namespace telikon {
namespace {

namespace fs = std::filesystem;
using test::OnlyFileInFolder;
using test::RandomImage;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::vector<std::uint8_t> kOld{'o', 'l', 'd', '\n'};
const std::vector<std::uint8_t> kNew{'n', 'e', 'w', '\r', '\n', 0, 0xFF, 0x1A};

std::vector<std::wstring> NamesIn(const fs::path& folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().wstring());
    }
    return names;
}

TEST(Win32AtomicFileTest, ReplacesTheContentAndLeavesNoTemporaryFile) {
    TempDir dir;
    const auto file = dir / "a.bin";
    WriteBytes(file, kOld);
    ASSERT_TRUE(WriteFileAtomically(file, kNew).ok());
    EXPECT_EQ(ReadBytes(file), kNew);  // binary: no CR added, no end at 0x1A
    ASSERT_TRUE(WriteFileAtomically(file, {}).ok());
    EXPECT_TRUE(ReadBytes(file).empty());
    ASSERT_TRUE(WriteFileAtomically(dir / "fresh.bin", kNew).ok());
    EXPECT_EQ(NamesIn(dir.path()).size(), 2u);
}

TEST(Win32AtomicFileTest, RefusesWhatIsNoFileItMayReplace) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    WriteBytes(dir / "locked.bin", kOld);
    ASSERT_TRUE(
        SetFileAttributesW((dir / "locked.bin").wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    struct Case {
        fs::path target;
        WriteError code;
        const char* reason;
    };
    for (const Case& c : {
             Case{dir / "folder", WriteError::BadTarget, "is a directory"},
             Case{"", WriteError::BadTarget, "no file name given"},
             Case{dir / "folder" / "", WriteError::BadTarget, "no file name given"},
             // Devices by their plain names, wherever they stand: opening them acts on them.
             Case{"NUL", WriteError::BadTarget, "is not a regular file"},
             Case{dir / "COM1", WriteError::BadTarget, "is not a regular file"},
             Case{"\\\\.\\COM1", WriteError::BadTarget, "is not a regular file"},
             Case{dir / "locked.bin", WriteError::AccessDenied,
                  "may not be written: the file is read-only"},
         }) {
        const WriteStatus status = WriteFileAtomically(c.target, kNew);
        EXPECT_EQ(status.code(), c.code) << c.target;
        EXPECT_EQ(status.reason(), c.reason) << c.target;
    }
    EXPECT_EQ(ReadBytes(dir / "locked.bin"), kOld);
    SetFileAttributesW((dir / "locked.bin").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(NamesIn(dir.path()).size(), 2u);

    const WriteStatus missing = WriteFileAtomically(dir / "no" / "such.bin", kNew);
    EXPECT_EQ(missing.code(), WriteError::Failed);
    EXPECT_EQ(missing.reason(), "cannot create a file in its folder: No such file or directory");
}

TEST(Win32AtomicFileTest, NeverWritesThroughANameThatAlreadyExists) {
    TempDir dir;
    const auto file = dir / "c.tkn";
    // What the writer would take first as its temporary name.
    const auto taken = dir / (".c.tkn.telikon-" + std::to_string(GetCurrentProcessId()) + "-0.tmp");
    WriteBytes(taken, kOld);
    ASSERT_TRUE(WriteFileAtomically(file, kNew).ok());
    EXPECT_EQ(ReadBytes(file), kNew);
    EXPECT_EQ(ReadBytes(taken), kOld);
    EXPECT_EQ(NamesIn(dir.path()).size(), 2u);
}

TEST(Win32AtomicFileTest, NeverWritesThroughALink) {
    TempDir dir;
    WriteBytes(dir / "real.bin", kOld);
    const auto link = dir / "link.bin";
    if (!CreateSymbolicLinkW(link.wstring().c_str(), L"real.bin",
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "no symbolic link could be made here (Windows error " << GetLastError()
                     << ")";
    }
    // Windows shows the link as a reparse point and the save is refused; Wine shows a link it
    // made as a plain file, and the rename replaces the link itself. Either way the file it
    // points to is never written.
    const WriteStatus status = WriteFileAtomically(link, kNew);
    if (!status.ok()) {
        EXPECT_EQ(status.code(), WriteError::BadTarget);
        EXPECT_EQ(status.reason(), "is a link, not a regular file");
    }
    EXPECT_EQ(ReadBytes(dir / "real.bin"), kOld);
}

// The name goes from UTF-8 to Windows' UTF-16 and back without a byte changing.
TEST(Win32ConfigFileTest, SavesAndReadsUnderAPolishName) {
    TempDir dir;
    const std::string name = "zażółć gęślą.tkn";
    const fs::path file = dir.path() / PathFromUtf8(name);
    EXPECT_EQ(file.filename().wstring(), L"za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105.tkn");
    ConfigImage image = RandomImage(21);
    const WriteStatus saved = WriteConfigFile(file, image);
    ASSERT_TRUE(saved.ok()) << saved.reason();
    EXPECT_EQ(Utf8FromPath(NamesIn(dir.path()).at(0)), name);
    ConfigImage loaded{};
    EXPECT_EQ(ReadConfigFile(file, loaded).code(), ReadResult::Accepted);
    EXPECT_EQ(loaded, image);
}

TEST(Win32ConfigFileTest, WhatIsNoRegularFileIsNotOpened) {
    TempDir dir;
    struct Case {
        fs::path path;
        const char* reason;
    };
    for (const Case& c :
         {Case{dir / "missing.tkn", "No such file or directory"},
          Case{dir.path(), "is a directory"}, Case{"", "No such file"},
          Case{"NUL", "is not a regular file"}, Case{dir / "con.tkn", "is not a regular file"}}) {
        const ConfigImage before = RandomImage(22);
        ConfigImage image = before;
        const ReadStatus read = ReadConfigFile(c.path, image);
        EXPECT_EQ(read.code(), ReadResult::NotOpened) << c.path;
        EXPECT_EQ(image, before);
        EXPECT_NE(read.reason().find(c.reason), std::string::npos) << read.reason();
    }
}

}  // namespace
}  // namespace telikon
