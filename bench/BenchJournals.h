#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "Journal.h"

namespace telikon::bench {

// Makes the SQLite journal at `path` as `version` of its table had it, of the attempts `next`
// fills in until it returns false, each with the bench's image (kept from the second version on):
// one image for every unit but for the unit's name in it, so no two units' images are alike.
// Says why on standard error when it cannot.
bool MakeBenchJournal(const std::filesystem::path& path, int version,
                      const std::function<bool(station::Attempt&)>& next);

// The attempts of the bench's journals at scale.
inline constexpr int kAttempts = 1'000'000;

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// "ok" for a target met, "OVER" beside one missed.
inline const char* Verdict(bool met) {
    return met ? "ok" : "OVER";
}

}  // namespace telikon::bench
