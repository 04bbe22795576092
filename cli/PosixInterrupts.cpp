/*
 * Counts SIGINT with a handler that only adds one to a lock-free atomic. The count is reset to
 * zero on construction, and the handler that was there before is put back on destruction.
 */
#include <signal.h>

#include "Interrupts.h"

namespace telikon::cli {

namespace {

std::atomic<int> presses{0};
static_assert(std::atomic<int>::is_always_lock_free);  // the handler only counts
struct sigaction previous {};

extern "C" void CountInterrupt(int) {
    presses.fetch_add(1);
}

}  // namespace

InterruptCounter::InterruptCounter() {
    // Reset before the handler is installed, so presses counted earlier are not carried over.
    presses = 0;
    struct sigaction action {};
    action.sa_handler = CountInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
}

InterruptCounter::~InterruptCounter() {
    sigaction(SIGINT, &previous, nullptr);
}

const std::atomic<int>& InterruptCounter::Presses() const {
    return presses;
}

}  // namespace telikon::cli
