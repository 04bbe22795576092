#include <cerrno>
#include <ctime>

#include "Clock.h"

namespace telikon {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

}  // namespace

std::int64_t SteadyClock::NowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * kMicrosecondsPerSecond + now.tv_nsec / 1000;
}

void SteadyClock::SleepUntilUs(std::int64_t deadlineUs) {
    // An absolute deadline: a signal that cuts the sleep short does not stretch the wait.
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(deadlineUs / kMicrosecondsPerSecond);
    deadline.tv_nsec = static_cast<long>((deadlineUs % kMicrosecondsPerSecond) * 1000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace telikon
