#include "AtomicFile.h"
#include "PosixFileDescriptor.h"
#include "Texts.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>

// Straight POSIX: the temporary file must be created exclusively and without following links,
// flushed and renamed, and the folder flushed after it, none of which <filesystem> or iostreams
// can say.

namespace telikon {
namespace {

// The target's name may already be as long as a name can be; only its start goes into the
// temporary name, which must fit beside it.
constexpr std::size_t kTemporaryStemLength = 64;
// Names a save tries before it gives up. They are tried in order from the first, so two saves
// of one file at once simply take different names.
constexpr int kTemporaryNameAttempts = 100;
// What marks a temporary file as ours: ".<start of the target's name>.telikon-<pid>-<n>.tmp".
constexpr std::string_view kTemporaryMark = ".telikon-";
constexpr std::string_view kTemporaryEnd = ".tmp";
// A temporary file is only ever open for the moments of one save; one a day old was left by a
// save that died, and nobody else will remove it.
constexpr std::time_t kStaleAfterSeconds = 24 * 60 * 60;

WriteStatus FailureFromErrno(const std::string& what, int error) {
    const bool denied = error == EACCES || error == EPERM || error == EROFS;
    return {denied ? WriteError::AccessDenied : WriteError::Failed, what + ": " + ErrnoText(error)};
}

bool WriteFully(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::filesystem::path FolderOf(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

bool IsDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// True for exactly the names CreateTemporaryBeside makes, whatever the target and process.
bool IsTemporaryName(std::string_view name) {
    if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTemporaryEnd)) {
        return false;
    }
    name.remove_suffix(kTemporaryEnd.size());
    const std::size_t mark = name.rfind(kTemporaryMark);
    if (mark == std::string_view::npos || mark == 0) {
        return false;
    }
    const std::string_view numbers = name.substr(mark + kTemporaryMark.size());
    const std::size_t dash = numbers.find('-');
    return dash != std::string_view::npos && IsDigits(numbers.substr(0, dash)) &&
           IsDigits(numbers.substr(dash + 1));
}

// Creates a fresh file beside `target`, never through an existing name or link.
int CreateTemporaryBeside(const std::filesystem::path& target, mode_t mode,
                          std::filesystem::path& created) {
    const std::filesystem::path folder = FolderOf(target);
    const std::string start = "." + target.filename().string().substr(0, kTemporaryStemLength) +
                              std::string(kTemporaryMark) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        created = folder / (start + std::to_string(attempt) + std::string(kTemporaryEnd));
        const int fd =
            ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

// Best effort: the rename is already visible, this only makes it durable.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Best effort: removes temporary files that saves which died left in `folder`. Only regular
// files by our exact name pattern, examined without following links.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return;
    }
    DIR* listing = ::fdopendir(folderFd);
    if (listing == nullptr) {
        ::close(folderFd);
        return;
    }
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryName(entry->d_name)) {
            continue;
        }
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && now - info.st_mtime > kStaleAfterSeconds) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(listing);  // closes folderFd too
}

}  // namespace

WriteStatus WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes) {
    if (path.empty() || !path.has_filename()) {
        return {WriteError::BadTarget, Tr("no file name given")};
    }
    // lstat, not stat: a link is replaced, so what it points to does not matter, and a pipe or
    // device must be refused before anything could open it.
    struct stat existing {};
    bool keepMode = false;
    if (::lstat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) {
            return {WriteError::BadTarget, Tr("is a directory")};
        }
        if (S_ISREG(existing.st_mode)) {
            keepMode = true;
        } else if (!S_ISLNK(existing.st_mode)) {
            return {WriteError::BadTarget, Tr("is not a regular file")};
        }
    } else if (errno != ENOENT) {
        return FailureFromErrno(Tr("cannot examine the file"), errno);
    }
    // The rename would replace a file the user may not write to; its protection stands.
    if (keepMode && ::access(path.c_str(), W_OK) != 0) {
        return FailureFromErrno(Tr("may not be written"), errno);
    }

    // Created with no permission the old file lacks, so its bytes are never more exposed than
    // they were; the exact mode follows below.
    const mode_t createMode = keepMode ? (existing.st_mode & 0666) : 0666;
    std::filesystem::path temporary;
    FileDescriptor file(CreateTemporaryBeside(path, createMode, temporary));
    if (file.get() < 0) {
        return FailureFromErrno(Tr("cannot create a file in its folder"), errno);
    }
    const auto fail = [&temporary](const std::string& what) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return FailureFromErrno(what, error);
    };
    // Ignored on failure: a file system without permissions (a FAT stick) may refuse a mode, and
    // the save must still go through there.
    if (keepMode) {
        (void)::fchmod(file.get(), existing.st_mode & 07777);
    }
    if (!WriteFully(file.get(), bytes)) {
        return fail(Tr("cannot write"));
    }
    if (::fsync(file.get()) != 0) {
        return fail(Tr("cannot flush to disk"));
    }
    if (file.Close() != 0) {
        return fail(Tr("cannot close"));
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        return fail(Tr("cannot replace the file"));
    }
    const std::filesystem::path folder = FolderOf(path);
    SyncFolder(folder);
    RemoveStaleTemporaries(folder);
    return {};
}

}  // namespace telikon
