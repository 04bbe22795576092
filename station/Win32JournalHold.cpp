#include <windows.h>

#include "JournalHold.h"
#include "Utf8Path.h"

namespace telikon::station {

namespace {

class Win32JournalHold final : public JournalHold {
  public:
    explicit Win32JournalHold(HANDLE file) : file_(file) {}
    ~Win32JournalHold() override { CloseHandle(file_); }  // releases the lock

  private:
    HANDLE file_;
};

}  // namespace

JournalStatus JournalHold::Take(const std::filesystem::path& journal,
                                std::unique_ptr<JournalHold>& hold) {
    std::filesystem::path lockPath = journal;
    lockPath += ".station-lock";
    const HANDLE file =
        CreateFileW(lockPath.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return {JournalError::CannotOpen, Utf8FromPath(lockPath) + ": cannot be created"};
    }
    // The system's own lock, released when the process ends however it ends.
    OVERLAPPED whole{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        CloseHandle(file);
        return {JournalError::InUse, "another station is using this journal now"};
    }
    hold = std::make_unique<Win32JournalHold>(file);
    return {};
}

}  // namespace telikon::station
