#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace telikon::station {

// The current time as the journal writes it: "2026-12-12T21:39:57Z".
std::string UtcNow();

// The time a journal's text ("2026-12-01T10:00:20Z") stands for; nothing for any other text (a
// finish an interrupted version never wrote).
std::optional<std::chrono::sys_seconds> ParseUtcText(std::string_view text);

// Milliseconds since 1970 by this machine's clock: the time leases of a shared journal count in.
std::int64_t WallClockMs();

// `time` broken down in UTC, safely from any thread. One file per operating system: the C
// library's thread-safe conversion has a different name on each.
void UtcTime(std::time_t time, std::tm& utc);

}  // namespace telikon::station
