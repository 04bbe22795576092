// The clock on Windows; PosixSteadyClock.cpp is its POSIX twin. clock_nanosleep exists under MinGW
// but refuses absolute monotonic deadlines, and Sleep() rounds up to the scheduler's tick of
// about 15.6 ms, longer than the 10 ms between paced bytes. A high-resolution waitable timer
// sleeps to within a fraction of a millisecond and costs no CPU while it waits.

#include <windows.h>

#include <chrono>

#include "Clock.h"

namespace telikon {

namespace {

// Not in every MinGW's headers; Windows 10 1803 and Wine know it.
constexpr DWORD kHighResolutionTimer = 0x00000002;

// One timer per thread: SteadyClock is shared between threads, a timer's due time is not.
class ThreadTimer {
  public:
    ThreadTimer() {
        handle_ = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
        if (handle_ == nullptr) {  // an older Windows: a plain timer, still no spinning
            handle_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
    }
    ~ThreadTimer() {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
    }
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;

    // Sleeps about `microseconds`. False when there is no timer to sleep on.
    bool Sleep(std::int64_t microseconds) {
        if (handle_ == nullptr) {
            return false;
        }
        LARGE_INTEGER due{};
        due.QuadPart = -microseconds * 10;  // negative: relative, in units of 100 ns
        if (!SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) {
            return false;
        }
        return WaitForSingleObject(handle_, INFINITE) == WAIT_OBJECT_0;
    }

  private:
    HANDLE handle_ = nullptr;
};

}  // namespace

void SteadyClock::SleepUntilUs(std::int64_t deadlineUs) {
    thread_local ThreadTimer timer;
    // A relative due time, so a wake-up a little early just sleeps the rest.
    for (std::int64_t remaining = deadlineUs - NowUs(); remaining > 0;
         remaining = deadlineUs - NowUs()) {
        if (!timer.Sleep(remaining)) {
            ::Sleep(static_cast<DWORD>((remaining + 999) / 1000));
        }
    }
}

}  // namespace telikon
