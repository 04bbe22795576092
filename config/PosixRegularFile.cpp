#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "PosixFileDescriptor.h"
#include "RegularFile.h"
#include "Texts.h"

// Straight POSIX: the read must refuse directories and pipes without blocking, which iostreams
// cannot express.

namespace telikon {
namespace {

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

}  // namespace

ReadStatus ReadRegularFileStart(const std::filesystem::path& path, std::span<std::uint8_t> buffer,
                                std::size_t& count) {
    count = 0;
    const auto notOpened = [](std::string reason) {
        return ReadStatus{ReadResult::NotOpened, std::move(reason)};
    };
    // Looked at before it is opened: opening a device can act on it (a watchdog starts), and a
    // named pipe could keep the read waiting.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return notOpened(ErrnoText(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return notOpened(Tr("is a directory"));
    }
    if (!S_ISREG(info.st_mode)) {
        return notOpened(Tr("is not a regular file"));
    }
    // O_NONBLOCK in case a pipe took the file's place since; fstat refuses it then.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        return notOpened(ErrnoText(errno));
    }
    if (::fstat(file.get(), &info) != 0) {
        return notOpened(ErrnoText(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return notOpened(Tr("is not a regular file"));
    }
    const ssize_t read = ReadFully(file.get(), buffer);
    if (read < 0) {
        return notOpened(ErrnoText(errno));
    }
    count = static_cast<std::size_t>(read);
    return {};
}

}  // namespace telikon
