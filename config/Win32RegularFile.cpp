// The file read of ReadConfigFile on Windows; PosixRegularFile.cpp is its POSIX twin.

#include "RegularFile.h"
#include "Texts.h"
#include "Win32Files.h"

namespace telikon {

ReadStatus ReadRegularFileStart(const std::filesystem::path& path, std::span<std::uint8_t> buffer,
                                std::size_t& count) {
    count = 0;
    const auto notOpened = [](std::string reason) {
        return ReadStatus{ReadResult::NotOpened, std::move(reason)};
    };
    if (path.empty()) {
        return notOpened(Win32ErrorText(ERROR_FILE_NOT_FOUND));
    }
    // Looked at before it is opened: opening a port raises its modem lines, and a named pipe
    // could keep the read waiting.
    if (IsDeviceName(path)) {
        return notOpened(Tr("is not a regular file"));
    }
    const std::wstring name = path.wstring();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return notOpened(Win32ErrorText(GetLastError()));
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return notOpened(Tr("is a directory"));
    }
    // Shared with everyone: a read must not stop another program from saving the file.
    FileHandle file(CreateFileW(name.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
        return notOpened(Win32ErrorText(GetLastError()));
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return notOpened(Tr("is not a regular file"));
    }
    while (count < buffer.size()) {
        DWORD got = 0;
        const DWORD wanted = static_cast<DWORD>(buffer.size() - count);
        if (!ReadFile(file.get(), buffer.data() + count, wanted, &got, nullptr)) {
            return notOpened(Win32ErrorText(GetLastError()));
        }
        if (got == 0) {
            break;
        }
        count += got;
    }
    return {};
}

}  // namespace telikon
