#pragma once

#include <atomic>

namespace telikon::cli {

// Counts Ctrl-C presses instead of ending the process, for as long as it lives: the station
// stops taking units at the first and cuts the modules under way at the second. One file per
// operating system (a signal handler, a console control handler).
class InterruptCounter {
  public:
    InterruptCounter();
    ~InterruptCounter();
    InterruptCounter(const InterruptCounter&) = delete;
    InterruptCounter& operator=(const InterruptCounter&) = delete;

    // The presses so far; read by the station's threads.
    const std::atomic<int>& Presses() const;
};

}  // namespace telikon::cli
