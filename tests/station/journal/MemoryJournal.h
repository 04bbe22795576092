/*
 * Keeps a journal in memory for tests. Record appends under the mutex, and ForEachAttempt replays
 * attempts in the order they were recorded, stopping when `visit` returns false. The two lookups
 * report success without doing anything.
 */
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Journal.h"

namespace telikon::station {

// A journal kept in memory: what is recorded, read back in order.
class MemoryJournal final : public Journal {
  public:
    JournalStatus Record(const Attempt& attempt) override {
        std::lock_guard lock(mutex_);
        attempts.push_back(attempt);
        return {};
    }
    JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) override {
        std::lock_guard lock(mutex_);
        for (const Attempt& attempt : attempts) {
            if (!visit(attempt)) {
                break;
            }
        }
        return {};
    }
    // Calls nothing back and leaves the output untouched, so callers see no programmed units.
    JournalStatus ProgrammedUnits(const std::function<void(const std::string&)>&) override {
        return {};
    }
    JournalStatus LastProgrammed(const std::string&, std::optional<Attempt>&) override {
        return {};
    }

    // Public so a test can read what was recorded directly.
    std::vector<Attempt> attempts;

  private:
    std::mutex mutex_;
};

}  // namespace telikon::station
