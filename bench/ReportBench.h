#pragma once

#include <string>

namespace telikon::bench {

// The batch report at scale: `telikon report` (its figures as JSON, and its HTML page) over a
// journal of 1,000,000 attempts shaped like a floor's batch, its time and peak memory beside
// the targets; then the same figures read from a PostgreSQL journal of those attempts, printed
// only (skipped, saying so, where the server's programs are not installed). `tool` is the
// telikon program, run as a child so that its time and memory are its own. True when every
// target is met.
bool MeasureReport(const std::string& tool);

}  // namespace telikon::bench
