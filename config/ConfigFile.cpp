#include "ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "Checksum.h"
#include "FileKey.h"
#include "ImageLayout.h"

// File access goes straight to POSIX: a save must be flushed to disk and renamed into place, and
// a read must refuse directories and pipes without blocking, which iostreams cannot express.

namespace telikon {
namespace {

constexpr std::size_t kMaxArgumentCharacters = 1023;
constexpr std::uint8_t kMissingFileByte = 0xFF;
constexpr std::size_t kTemporaryStemLength = 64;

std::string ErrnoText(int error) {
    return std::generic_category().message(error);
}

// Closes a descriptor when it goes out of scope, unless released.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now and reports the error of close(), which may be the first sign of a lost write.
    int Close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

// Reads up to `buffer.size()` bytes; returns how many, or -1 with errno set.
ssize_t ReadFully(int fd, std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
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

// Creates a fresh file beside `target` that no other save can be using.
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& created) {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // The target's name may already be as long as a name can be; only its start goes into the
    // temporary name, which must fit beside it.
    const std::string stem = target.filename().string().substr(0, kTemporaryStemLength);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "." + stem + "." + std::to_string(::getpid()) + "." +
                                 std::to_string(counter.fetch_add(1)) + ".tmp";
        created = folder / name;
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
}

void SyncFolderOf(const std::filesystem::path& target) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);  // best effort: the rename is already visible, this only makes it durable
        ::close(fd);
    }
}

}  // namespace

ReadResult DecodeConfigFile(std::span<const std::uint8_t> fileBytes, ConfigImage& image) {
    ConfigImage scratch;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        const std::uint8_t fileByte = i < fileBytes.size() ? fileBytes[i] : kMissingFileByte;
        scratch[i] = static_cast<std::uint8_t>(fileByte ^ kFileKey[i]);
    }
    if (!ImageChecksumMatches(scratch)) {
        return ReadResult::Rejected;
    }
    image = scratch;
    return ReadResult::Accepted;
}

ConfigFileBytes ScrambleImage(const ConfigImage& image) {
    ConfigFileBytes bytes;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        bytes[i] = static_cast<std::uint8_t>(image[i] ^ kFileKey[i]);
    }
    return bytes;
}

ReadResult ReadConfigFile(const std::filesystem::path& path, ConfigImage& image,
                          std::string& reason) {
    reason.clear();
    // O_NONBLOCK so that a named pipe without a writer cannot hang the program; it is refused
    // below like every other file that is not a regular file.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        reason = ErrnoText(errno);
        return ReadResult::NotOpened;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
        reason = ErrnoText(errno);
        return ReadResult::NotOpened;
    }
    if (S_ISDIR(info.st_mode)) {
        reason = "is a directory";
        return ReadResult::NotOpened;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = "is not a regular file";
        return ReadResult::NotOpened;
    }
    ConfigFileBytes bytes;
    const ssize_t count = ReadFully(file.get(), bytes);
    if (count < 0) {
        reason = ErrnoText(errno);
        return ReadResult::NotOpened;
    }
    const ReadResult result =
        DecodeConfigFile(std::span(bytes.data(), static_cast<std::size_t>(count)), image);
    if (result == ReadResult::Rejected) {
        reason = "not a valid configuration file (checksum does not match)";
    }
    return result;
}

ReadResult ReadConfigFile(const std::filesystem::path& path, ConfigImage& image) {
    std::string reason;
    return ReadConfigFile(path, image, reason);
}

WriteOutcome WriteConfigFile(const std::filesystem::path& path, ConfigImage& image) {
    StoreImageChecksum(image);
    const ConfigFileBytes bytes = ScrambleImage(image);

    if (path.empty() || !path.has_filename()) {
        return {false, "no file name given"};
    }
    std::error_code ignored;
    // Save through a symbolic link into the file it points to, rather than replace the link.
    std::filesystem::path target = path;
    if (std::filesystem::is_symlink(path, ignored)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ignored);
        if (!ignored) {
            target = resolved;
        }
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        return {false, "is a directory"};
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        return {false, "is not a regular file"};
    }
    // The rename below would replace a file we may not write to; keep its protection.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        return {false, ErrnoText(errno)};
    }

    std::filesystem::path temporary;
    FileDescriptor file(CreateTemporaryBeside(target, temporary));
    if (file.get() < 0) {
        return {false, "cannot create a file in its folder: " + ErrnoText(errno)};
    }
    const auto fail = [&temporary](const std::string& what) {
        const std::string text = what + ": " + ErrnoText(errno);
        ::unlink(temporary.c_str());
        return WriteOutcome{false, text};
    };
    if (exists) {
        ::fchmod(file.get(), existing.st_mode & 07777);  // keep the old file's permissions
    }
    if (!WriteFully(file.get(), bytes)) {
        return fail("cannot write");
    }
    if (::fsync(file.get()) != 0) {
        return fail("cannot flush to disk");
    }
    if (file.Close() != 0) {
        return fail("cannot close");
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        return fail("cannot replace the file");
    }
    SyncFolderOf(target);
    return {true, {}};
}

std::string StartupFileName(std::string_view argumentText) {
    if (argumentText.empty()) {
        return "default.tkn";
    }
    std::string name;
    const std::size_t examined = std::min(argumentText.size(), kMaxArgumentCharacters);
    for (std::size_t i = 0; i < examined; ++i) {
        const char c = argumentText[i];
        if (c == '\0') {
            break;
        }
        if (c != '"') {
            name.push_back(c);
        }
    }
    return name;
}

std::string ArgumentText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text.push_back(' ');
        }
        text += argv[i];
    }
    return text;
}

}  // namespace telikon
