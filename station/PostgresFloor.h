#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RetryRule.h"
#include "StationWork.h"

namespace telikon::station {

// Stations on any number of machines sharing one PostgreSQL journal and one batch: the same
// template and units table. A unit is claimed in the database before it is sent, by one station
// only; a claim lapses after a lease unless its station renews it, so that the unit of a station
// that died goes to another. While the database cannot be reached a station takes no unit,
// keeps its finished attempts in memory and records each once when it is back.
struct FloorSetup {
    std::string uri;
    // Given to the server beside the URI, for every connection of the floor, reconnections too.
    std::optional<std::string> password;
    std::string station;  // unique among the stations at work
    std::string templateFingerprint;
    std::string tableFingerprint;
    const std::vector<UnitRow>* units = nullptr;
    std::chrono::seconds lease{120};
    int maxFailures = kFailuresBeforeGivingUp;
    // Only the units failed for good in the journal's batch, each with maxFailures new tries.
    bool retryFailed = false;
    // Wall time in milliseconds since 1970, which leases are counted in on every machine; the
    // system's unless a test gives its own.
    std::function<std::int64_t()> now;
    // Leases renewed, kept attempts retried and the counts brought up to date on a thread of the
    // floor's own; a test that turns it off calls KeepUp itself.
    bool keepUpInBackground = true;
    // The second Ctrl-C: Close stops retrying what it keeps.
    const std::atomic<int>* interrupts = nullptr;
};

class SharedFloor : public StationWork {
  public:
    // One round of upkeep: reconnect when due, record what is kept, renew the leases when due,
    // refresh the counts.
    virtual void KeepUp() = 0;
};

// Makes the journal's tables where missing and joins the floor. The first station of a batch
// (no other at work) sets the batch up: every unit of the table waits but those the journal
// holds as programmed; with retryFailed, only those it holds as failed and never programmed.
// One joining a batch at work with retryFailed puts the batch's units that failed for good back
// at the end of the line with no failures; their attempts stay. Refused, CannotOpen with one line:
// a station of the same name at work; a station at work on a different template or table; a clock
// off the server's by more than a quarter of the lease; any trouble reaching the database.
JournalStatus JoinPostgresFloor(const FloorSetup& setup, std::unique_ptr<SharedFloor>& floor);

}  // namespace telikon::station
