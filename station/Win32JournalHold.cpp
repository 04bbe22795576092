/*
 * Takes an exclusive, non-waiting lock on the journal's file through Windows. A successful lock
 * hands back an object that owns the open handle, and destroying that object closes the handle and
 * so ends the lock.
 */
#include <windows.h>

#include "JournalHold.h"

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

JournalHold::Lock JournalHold::LockFile(const std::filesystem::path& path,
                                        std::unique_ptr<JournalHold>& hold) {
    // OPEN_ALWAYS creates the file if it is missing. The share flags let other processes open it
    // too, so only the byte lock below keeps them out.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Lock::CannotCreate;
    }
    // The system's own lock, released when the process ends however it ends.
    OVERLAPPED whole{};
    // Locks one byte at offset 0, taken from the zeroed OVERLAPPED. Any failure here, not only
    // another holder, is reported as HeldByAnother.
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        CloseHandle(file);
        return Lock::HeldByAnother;
    }
    hold = std::make_unique<Win32JournalHold>(file);
    return Lock::Taken;
}

}  // namespace telikon::station
