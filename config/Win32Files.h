#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "Texts.h"

namespace telikon {

// The reason for a failed file call in the words the POSIX build uses for the same failure, so
// the tool says the same on both systems; others by their Windows number.
inline std::string Win32ErrorText(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
            return Tr("No such file or directory");
        case ERROR_ACCESS_DENIED:
            return Tr("Permission denied");
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return Tr("in use by another program");
        case ERROR_WRITE_PROTECT:
            return Tr("Read-only file system");
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return Tr("No space left on device");
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return Tr("File exists");
        default:
            return Format(Tr("Windows error %s"), error);
    }
}

// True for a name Windows takes for a device, not a file: "COM1", "NUL", "con.tkn",
// "\\.\COM4". Opening such a name acts on the device, so it is refused by its name.
inline bool IsDeviceName(const std::filesystem::path& path) {
    const std::wstring given = path.wstring();
    if (given.empty()) {
        return false;
    }
    const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return false;
    }
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
    full.resize(length < size ? length : 0);
    return full.starts_with(L"\\\\.\\") || full.starts_with(L"\\\\?\\");
}

// Closes a Windows handle when it goes out of scope.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    // Closes now; false when closing failed, which may be the first sign of a lost write.
    bool Close() {
        const bool closed = !valid() || CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

  private:
    HANDLE handle_;
};

}  // namespace telikon
