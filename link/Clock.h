#pragma once

#include <chrono>
#include <cstdint>

namespace telikon {

// A monotonic clock in microseconds that can sleep until a deadline. The link paces and pauses
// through it, so tests can run the protocol on simulated time.
class Clock {
  public:
    virtual ~Clock() = default;

    // Microseconds since an arbitrary fixed point; never goes back.
    virtual std::int64_t NowUs() = 0;

    // Returns once NowUs() has reached `deadlineUs` (at once when it already has). Sleeps; never
    // spins.
    virtual void SleepUntilUs(std::int64_t deadlineUs) = 0;
};

// The machine's monotonic clock. Stateless and safe to share between threads.
class SteadyClock final : public Clock {
  public:
    // steady_clock is the clock each system's sleep waits on: CLOCK_MONOTONIC on Linux,
    // QueryPerformanceCounter on Windows.
    std::int64_t NowUs() override {
        return std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // One definition per operating system.
    void SleepUntilUs(std::int64_t deadlineUs) override;
};

// One SteadyClock for the whole process.
inline Clock& SystemClock() {
    static SteadyClock clock;
    return clock;
}

}  // namespace telikon
