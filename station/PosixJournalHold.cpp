#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "JournalHold.h"

namespace telikon::station {

namespace {

class PosixJournalHold final : public JournalHold {
  public:
    explicit PosixJournalHold(int fd) : fd_(fd) {}
    ~PosixJournalHold() override { ::close(fd_); }  // releases the lock

  private:
    int fd_;
};

}  // namespace

JournalHold::Lock JournalHold::LockFile(const std::filesystem::path& path,
                                        std::unique_ptr<JournalHold>& hold) {
    // Never through a link: the lock file is ours, beside the journal.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return Lock::CannotCreate;
    }
    // flock, not fcntl: a lock of the open file, not of the process, so that closing some other
    // descriptor of the same file never drops it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Lock::HeldByAnother;
    }
    hold = std::make_unique<PosixJournalHold>(fd);
    return Lock::Taken;
}

}  // namespace telikon::station
