#include "ConfigFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "Checksum.h"
#include "FileDescriptor.h"
#include "FileKey.h"
#include "ImageLayout.h"

// Reading goes straight to POSIX: it must refuse directories and pipes without blocking, which
// iostreams cannot express. Saving is the atomic writer's.

namespace telikon {
namespace {

constexpr std::size_t kMaxArgumentCharacters = 1023;
constexpr std::uint8_t kMissingFileByte = 0xFF;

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

ReadStatus ReadConfigFile(const std::filesystem::path& path, ConfigImage& image) {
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
        return notOpened("is a directory");
    }
    if (!S_ISREG(info.st_mode)) {
        return notOpened("is not a regular file");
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
        return notOpened("is not a regular file");
    }
    ConfigFileBytes bytes;
    const ssize_t count = ReadFully(file.get(), bytes);
    if (count < 0) {
        return notOpened(ErrnoText(errno));
    }
    if (DecodeConfigFile(std::span(bytes.data(), static_cast<std::size_t>(count)), image) ==
        ReadResult::Rejected) {
        return {ReadResult::Rejected, "not a valid configuration file (checksum does not match)"};
    }
    return {};
}

WriteStatus WriteConfigFile(const std::filesystem::path& path, ConfigImage& image) {
    StoreImageChecksum(image);
    return WriteFileAtomically(path, ScrambleImage(image));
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
