#include <windows.h>

#include "Interrupts.h"

namespace telikon::cli {

namespace {

std::atomic<int> presses{0};

// Called on a thread of its own by the console; TRUE keeps the process alive.
BOOL WINAPI CountInterrupt(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        presses.fetch_add(1);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

InterruptCounter::InterruptCounter() {
    presses = 0;
    SetConsoleCtrlHandler(CountInterrupt, TRUE);
}

InterruptCounter::~InterruptCounter() {
    SetConsoleCtrlHandler(CountInterrupt, FALSE);
}

const std::atomic<int>& InterruptCounter::Presses() const {
    return presses;
}

}  // namespace telikon::cli
