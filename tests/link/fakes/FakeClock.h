#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Clock.h"

namespace telikon::testing {

// Simulated time: starts at 0, moves only when the code under test sleeps or a fake advances it.
class FakeClock final : public Clock {
  public:
    struct Sleep {
        std::int64_t fromUs;
        std::int64_t untilUs;
    };

    std::int64_t NowUs() override { return now_; }
    void SleepUntilUs(std::int64_t deadlineUs) override {
        sleeps_.push_back({now_, deadlineUs});
        now_ = std::max(now_, deadlineUs);
    }

    void Advance(std::int64_t us) { now_ += us; }
    // Every sleep so far, in order.
    const std::vector<Sleep>& Sleeps() const { return sleeps_; }

  private:
    std::int64_t now_ = 0;
    std::vector<Sleep> sleeps_;
};

}  // namespace telikon::testing
