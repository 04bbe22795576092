#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "Clock.h"

namespace telikon {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

}  // namespace

void SteadyClock::SleepUntilUs(std::int64_t deadlineUs) {
#if defined(TIMER_ABSTIME) && !defined(__APPLE__)
    // An absolute deadline: a signal that cuts the sleep short does not stretch the wait.
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(deadlineUs / kMicrosecondsPerSecond);
    deadline.tv_nsec = static_cast<long>((deadlineUs % kMicrosecondsPerSecond) * 1000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
#else
    const std::int64_t remaining = deadlineUs - NowUs();
    if (remaining > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(remaining));
    }
#endif
}

}  // namespace telikon
