#pragma once

#include <string>

namespace telikon::bench {

// The journal at scale: `telikon journal` in each format over 1,000,000 attempts, a station
// resuming 100,000 units over that journal, and the check of a 100,000-row units table, each
// beside its target. `tool` is the telikon program, run as a child so that its time and memory
// are its own. True when every target is met.
bool MeasureJournal(const std::string& tool);

}  // namespace telikon::bench
