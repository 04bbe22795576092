#pragma once

#include <unistd.h>

#include <string>
#include <system_error>

namespace telikon {

// The system's words for an errno value ("No such file or directory").
inline std::string ErrnoText(int error) {
    return std::generic_category().message(error);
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
