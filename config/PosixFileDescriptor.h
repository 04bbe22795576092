#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "Texts.h"

namespace telikon {

// The system's words for an errno value ("No such file or directory"). The C library says them
// in English whatever the user's language; those a user meets with a file come from the
// catalogue, in the same words.
inline std::string ErrnoText(int error) {
    switch (error) {
        case ENOENT:
            return Tr("No such file or directory");
        case EACCES:
            return Tr("Permission denied");
        case EROFS:
            return Tr("Read-only file system");
        case ENOSPC:
            return Tr("No space left on device");
        case EEXIST:
            return Tr("File exists");
        default:
            return std::generic_category().message(error);
    }
}

// Closes a POSIX file descriptor when it goes out of scope.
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

}  // namespace telikon
