/*
 * Tests WriteFileAtomically, which replaces a file's content through a temporary file beside it
 * and keeps the old content when it fails. Snapshot records every entry of a folder tree without
 * following links, so equal snapshots before and after a call show that nothing was created,
 * removed or written. TemporaryName rebuilds the writer's temporary name pattern. With it, tests
 * can plant files and links on exactly the names the writer tries, or age leftovers it should
 * clear. Each failing call is checked for both its WriteError code and its reason text.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TempDir.h"

namespace telikon {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

const std::vector<std::uint8_t> kOld{'o', 'l', 'd', '\n'};
// Holds a 0 byte and a 0xFF byte, so the content must be written as raw bytes, not as text.
const std::vector<std::uint8_t> kNew{'n', 'e', 'w', ' ', 'b', 'y', 't', 'e', 's', 0, 0xFF};

// Everything in a folder tree as the file system shows it without following links: each entry's
// kind, mode and content or link text. Two equal snapshots mean nothing was written, created,
// removed or replaced.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        // lstat reports a link itself, never its target.
        EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0) << entry.path();
        // st_mode carries the file type as well as the permissions, so a changed mode, or a file
        // turned into a link or folder, changes the snapshot; folders record only their mode.
        std::string what = std::to_string(info.st_mode) + " ";
        if (S_ISREG(info.st_mode)) {
            const std::vector<std::uint8_t> bytes = ReadBytes(entry.path());
            what.append(bytes.begin(), bytes.end());
        } else if (S_ISLNK(info.st_mode)) {
            what += fs::read_symlink(entry.path()).string();
        }
        // Keyed by the path relative to the folder, so two snapshots of the same folder compare
        // entry by entry.
        entries[fs::relative(entry.path(), folder).string()] = what;
    }
    return entries;
}

mode_t ModeOf(const fs::path& file) {
    struct stat info {};
    // lstat is used, so a link reports S_IFLNK rather than its target's mode.
    EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
    return info.st_mode;
}

// The names the writer tries for a temporary file beside `target`, in the order it tries them.
fs::path TemporaryName(const fs::path& target, int attempt, pid_t pid = ::getpid()) {
    // For example, target t.bin with pid 4242 and attempt 0 gives ".t.bin.telikon-4242-0.tmp" in
    // the target's folder.
    return target.parent_path() / ("." + target.filename().string() + ".telikon-" +
                                   std::to_string(pid) + "-" + std::to_string(attempt) + ".tmp");
}

TEST(AtomicFileTest, ReplacesTheContentAndKeepsThePermissions) {
    TempDir dir;
    const auto file = dir / "a.bin";
    // The modes include 0604, where others may read but the group may not, so the writer must keep
    // the mode bits exactly.
    for (const mode_t mode : {0600, 0640, 0755, 0604}) {
        WriteBytes(file, kOld);
        ASSERT_EQ(::chmod(file.c_str(), mode), 0);
        const WriteStatus status = WriteFileAtomically(file, kNew);
        ASSERT_TRUE(status.ok()) << status.reason();
        EXPECT_TRUE(status.reason().empty());
        EXPECT_EQ(ReadBytes(file), kNew);
        // S_IFREG in the expected value also proves that the target is still a regular file.
        EXPECT_EQ(ModeOf(file), S_IFREG | mode) << std::oct << mode;
    }
    // Writing zero bytes is allowed and empties the file.
    ASSERT_TRUE(WriteFileAtomically(file, {}).ok());
    EXPECT_TRUE(ReadBytes(file).empty());

    // A new file gets the mode any new file gets.
    const mode_t mask = ::umask(022);
    const auto fresh = dir / "fresh.bin";
    ASSERT_TRUE(WriteFileAtomically(fresh, kNew).ok());
    ::umask(mask);
    EXPECT_EQ(ModeOf(fresh), S_IFREG | 0644);
    EXPECT_EQ(ReadBytes(fresh), kNew);
    // Only a.bin and fresh.bin remain.
    EXPECT_EQ(Snapshot(dir.path()).size(), 2u);  // no temporary file left behind
}

// A pipe, a socket or a folder in the target's place is refused before anything could open it:
// a writer that opened the pipe would block here, or leave its bytes in it.
TEST(AtomicFileTest, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
    TempDir dir;
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    // O_NONBLOCK lets this open of the FIFO return at once instead of waiting for a writer; with a
    // reader held open, a writer's open would succeed, so any refusal below is the writer's own
    // check.
    const int reader = ::open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    // sun_path is a fixed-size array, so the path and its terminator must fit before strcpy.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding creates the socket as an entry in the folder.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const auto before = Snapshot(dir.path());

    struct Case {
        fs::path target;
        const char* reason;
    };
    // The last two targets have an empty file name: the empty path, and a path ending in a
    // separator.
    for (const Case& c :
         {Case{dir / "folder", "is a directory"}, Case{dir / "pipe", "is not a regular file"},
          Case{dir / "socket", "is not a regular file"}, Case{"", "no file name given"},
          Case{dir / "folder" / "", "no file name given"}}) {
        const WriteStatus status = WriteFileAtomically(c.target, kNew);
        EXPECT_EQ(status.code(), WriteError::BadTarget) << c.target;
        EXPECT_EQ(status.reason(), c.reason) << c.target;
    }
    std::uint8_t byte = 0;
    // A nonblocking read gives 0 here, not -1 with EAGAIN, which it would give while a writer held
    // the pipe open, and not a byte left behind by one.
    EXPECT_EQ(::read(reader, &byte, 1), 0);  // no writer ever had the pipe open
    EXPECT_EQ(Snapshot(dir.path()), before);
    ::close(reader);
    ::close(socket);
}

// A link in the target's place is replaced by the new file; whatever it points to stays as it
// was, a link to nothing included.
TEST(AtomicFileTest, ReplacesASymbolicLinkAndNotWhatItPointsTo) {
    TempDir dir;
    TempDir elsewhere;
    WriteBytes(dir / "real.bin", kOld);
    WriteBytes(elsewhere / "other.bin", kOld);
    // A distinct mode on the file elsewhere makes a permission change made through a link show in
    // the snapshot.
    ASSERT_EQ(::chmod((elsewhere / "other.bin").c_str(), 0600), 0);
    fs::create_directory(elsewhere / "folder");
    const auto pointedTo = Snapshot(elsewhere.path());

    // The links point to a relative file, an absolute file, nothing, a folder, and the link
    // itself.
    for (const fs::path& pointsTo :
         {fs::path("real.bin"), elsewhere / "other.bin", elsewhere / "missing.bin",
          elsewhere / "folder", fs::path("self.lnk")}) {
        const auto link = dir / "self.lnk";
        // Removes the regular file the previous iteration left, so the link can be made again.
        fs::remove(link);
        fs::create_symlink(pointsTo, link);
        const WriteStatus status = WriteFileAtomically(link, kNew);
        ASSERT_TRUE(status.ok()) << pointsTo << ": " << status.reason();
        // symlink_status does not follow links, so this proves the link itself was replaced by a
        // regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link))) << pointsTo;
        EXPECT_EQ(ReadBytes(link), kNew) << pointsTo;
        EXPECT_EQ(ReadBytes(dir / "real.bin"), kOld) << pointsTo;
        EXPECT_EQ(Snapshot(elsewhere.path()), pointedTo) << pointsTo;
        // Only real.bin and self.lnk remain, so no temporary file is left.
        EXPECT_EQ(Snapshot(dir.path()).size(), 2u) << pointsTo;
    }
}

// Whatever already holds a name the writer would take for its temporary file, a link or a file
// someone planted, is passed over and never written through; with every name taken the save
// fails and changes nothing.
TEST(AtomicFileTest, NeverWritesThroughANameThatAlreadyExists) {
    TempDir dir;
    TempDir elsewhere;
    const auto target = dir / "t.bin";
    WriteBytes(target, kOld);
    WriteBytes(elsewhere / "victim", kOld);
    constexpr int kPlanted = 200;  // more than the writer ever tries
    for (int attempt = 0; attempt < kPlanted; ++attempt) {
        // Even attempts become links to a file elsewhere and odd ones plain files, so the writer
        // meets both kinds of existing name.
        if (attempt % 2 == 0) {
            fs::create_symlink(elsewhere / "victim", TemporaryName(target, attempt));
        } else {
            WriteBytes(TemporaryName(target, attempt), {'p'});
        }
    }
    const auto victim = Snapshot(elsewhere.path());
    auto before = Snapshot(dir.path());

    const WriteStatus full = WriteFileAtomically(target, kNew);
    EXPECT_EQ(full.code(), WriteError::Failed);
    // The File exists reason shows that a temporary file is created only where no entry exists,
    // and that the writer gives up after its last try rather than open an existing name.
    EXPECT_EQ(full.reason(), "cannot create a file in its folder: File exists");
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(Snapshot(elsewhere.path()), victim);

    // One name free after planted links and files: the save takes that one.
    const auto free = TemporaryName(target, 3);
    // Freeing attempt 3's name while names 0 to 2 stay taken shows that the writer moves past
    // collisions to a free name.
    fs::remove(free);
    before.erase(free.filename().string());
    const WriteStatus status = WriteFileAtomically(target, kNew);
    ASSERT_TRUE(status.ok()) << status.reason();
    EXPECT_EQ(ReadBytes(target), kNew);
    // Only the target's entry is expected to change; its content was checked above, and the
    // temporary name used is gone again.
    before[target.filename().string()] = Snapshot(dir.path())[target.filename().string()];
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(Snapshot(elsewhere.path()), victim);
}

// A save also clears away temporary files that a save which died left a day or more ago; only
// regular files by the writer's own name pattern, never a link or what it points to.
TEST(AtomicFileTest, RemovesOnlyItsOwnStaleTemporaryFiles) {
    TempDir dir;
    TempDir elsewhere;
    WriteBytes(elsewhere / "victim", kOld);
    const auto target = dir / "t.bin";
    // Two days back, so every aged entry is clearly past the one-day limit.
    const timespec twoDaysAgo{::time(nullptr) - 2 * 24 * 60 * 60, 0};
    struct Case {
        std::string name;
        enum { File, Link, Folder } kind;
        bool old;
        bool removed;
    };
    // Removed: the writer's own old name under another pid, and an old name of another target in
    // the same folder. Kept: a fresh one, a link, a folder, and names off the pattern (no leading
    // dot, an extra suffix, no attempt, a non-numeric pid, no target name, no telikon part).
    const std::vector<Case> cases{
        {TemporaryName(target, 0, 4242).filename(), Case::File, true, true},
        {".other.bin.telikon-1-17.tmp", Case::File, true, true},
        {TemporaryName(target, 1, 4242).filename(), Case::File, false, false},
        {".link.telikon-1-0.tmp", Case::Link, true, false},
        {".folder.telikon-1-0.tmp", Case::Folder, true, false},
        {"other.bin.telikon-1-0.tmp", Case::File, true, false},
        {".other.bin.telikon-1-0.tmp.bak", Case::File, true, false},
        {".other.bin.telikon-1.tmp", Case::File, true, false},
        {".other.bin.telikon-x-0.tmp", Case::File, true, false},
        {".telikon-1-0.tmp", Case::File, true, false},
        {".other.bin.tmp", Case::File, true, false},
    };
    for (const Case& c : cases) {
        const auto path = dir / c.name;
        if (c.kind == Case::File) {
            WriteBytes(path, {'s'});
        } else if (c.kind == Case::Link) {
            fs::create_symlink(elsewhere / "victim", path);
        } else {
            fs::create_directory(path);
        }
        if (c.old) {
            const timespec times[2] = {twoDaysAgo, twoDaysAgo};
            // AT_SYMLINK_NOFOLLOW ages the link itself, so an old link is spared only because it
            // is a link.
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        }
    }
    const timespec times[2] = {twoDaysAgo, twoDaysAgo};
    // The victim is aged too, so a check that followed the link would also see an old file, yet
    // the victim must stay untouched.
    ASSERT_EQ(::utimensat(AT_FDCWD, (elsewhere / "victim").c_str(), times, 0), 0);
    const auto victim = Snapshot(elsewhere.path());

    ASSERT_TRUE(WriteFileAtomically(target, kNew).ok());
    for (const Case& c : cases) {
        // symlink_status keeps a dangling link from counting as missing; each entry must exist
        // exactly when it was not meant to be removed.
        EXPECT_NE(fs::exists(fs::symlink_status(dir / c.name)), c.removed) << c.name;
    }
    EXPECT_EQ(Snapshot(elsewhere.path()), victim);
}

TEST(AtomicFileTest, AFolderThatDoesNotExistFailsAndCreatesNothing) {
    TempDir dir;
    const auto before = Snapshot(dir.path());
    // The missing folder makes creating the temporary file fail, and no folder is created along
    // the way.
    const WriteStatus status = WriteFileAtomically(dir / "no" / "such.bin", kNew);
    EXPECT_EQ(status.code(), WriteError::Failed);
    EXPECT_EQ(status.reason(), "cannot create a file in its folder: No such file or directory");
    EXPECT_EQ(Snapshot(dir.path()), before);
}

TEST(AtomicFileTest, AFileOrFolderThatMayNotBeWrittenIsRefused) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "runs as root, which writes regardless of permissions; the read-only "
                        "file system case covers the refusal";
    }
    TempDir dir;
    fs::create_directory(dir / "locked");
    WriteBytes(dir / "locked" / "in.bin", kOld);
    WriteBytes(dir / "read-only.bin", kOld);
    ASSERT_EQ(::chmod((dir / "read-only.bin").c_str(), 0444), 0);
    // At 0555 the folder forbids creating a temporary file in it, and at 0444 the file may not be
    // written even though its folder is writable.
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
    const auto before = Snapshot(dir.path());

    for (const fs::path& target :
         {dir / "locked" / "in.bin", dir / "locked" / "new.bin", dir / "read-only.bin"}) {
        const WriteStatus status = WriteFileAtomically(target, kNew);
        // All three targets give AccessDenied, which is kept apart from the Failed code used for
        // the other errors.
        EXPECT_EQ(status.code(), WriteError::AccessDenied) << target;
        EXPECT_NE(status.reason().find("Permission denied"), std::string::npos) << status.reason();
    }
    EXPECT_EQ(Snapshot(dir.path()), before);
    ::chmod((dir / "locked").c_str(), 0755);
}

// A small tmpfs mounted over a temporary folder for as long as it lives.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const fs::path& where) : where_(where) {
        // Mounts a 16 KiB tmpfs over the folder; errno is saved at once and means something only
        // when the mount failed.
        mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, "size=16k,mode=0755") == 0;
        error_ = errno;
    }
    // MNT_DETACH unmounts lazily, so the unmount goes through even if something inside is still
    // open.
    ~SmallFileSystem() {
        if (mounted_) {
            ::umount2(where_.c_str(), MNT_DETACH);
        }
    }
    // Not copyable, so only one object ever unmounts the folder.
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    std::string error() const { return std::strerror(error_); }
    // Remounts the same tmpfs read-only in place, keeping its files.
    bool MakeReadOnly() {
        return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

  private:
    fs::path where_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST(AtomicFileTest, AFullOrReadOnlyDiskFailsAndKeepsTheOldFile) {
    TempDir dir;
    SmallFileSystem disk(dir.path());
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << disk.error()
                     << "); needs root or CAP_SYS_ADMIN";
    }
    const auto target = dir / "t.bin";
    // The old file is written first, before the disk is filled.
    ASSERT_TRUE(WriteFileAtomically(target, kOld).ok());
    const int filler = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(filler, 0);
    const std::vector<char> page(4096, 'f');
    // Writes pages until write returns 0 or -1, leaving no room on the 16 KiB disk.
    while (::write(filler, page.data(), page.size()) > 0) {
    }
    ::close(filler);
    const auto before = Snapshot(dir.path());

    // 8192 bytes cannot fit, so writing the temporary file fails; the unchanged snapshot shows
    // that the partial temporary was removed and the old file kept.
    const WriteStatus full = WriteFileAtomically(target, std::vector<std::uint8_t>(8192, 'n'));
    EXPECT_EQ(full.code(), WriteError::Failed);
    EXPECT_EQ(full.reason(), "cannot write: No space left on device");
    EXPECT_EQ(Snapshot(dir.path()), before);

    // Read-only after filling: an existing target and a new one must both be refused as
    // AccessDenied.
    ASSERT_TRUE(disk.MakeReadOnly());
    for (const fs::path& file : {target, dir / "new.bin"}) {
        const WriteStatus readOnly = WriteFileAtomically(file, kNew);
        EXPECT_EQ(readOnly.code(), WriteError::AccessDenied) << file;
        EXPECT_NE(readOnly.reason().find("Read-only file system"), std::string::npos)
            << readOnly.reason();
    }
    EXPECT_EQ(Snapshot(dir.path()), before);
}

}  // namespace
}  // namespace telikon
