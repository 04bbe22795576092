#pragma once

#include <string>

namespace telikon::station {

// The current time as the journal writes it: "2026-12-12T21:39:57Z". One file per operating
// system (the C library's thread-safe UTC conversion has a different name on each).
std::string UtcNow();

}  // namespace telikon::station
