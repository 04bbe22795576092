/*
 * Reads and writes the journal's fixed UTC text form and gives the wall clock in milliseconds.
 * Parsing reads fixed positions in a 20-character text, and formatting writes the same shape
 * through strftime.
 */
#include "UtcClock.h"

#include <charconv>
#include <chrono>

namespace telikon::station {

namespace {

int Digits(std::string_view text, std::size_t at, std::size_t count) {
    // A field from_chars cannot read leaves -1. ParseUtcText rejects -1 in the time fields.
    int value = -1;
    std::from_chars(text.data() + at, text.data() + at + count, value);
    return value;
}

}  // namespace

std::optional<std::chrono::sys_seconds> ParseUtcText(std::string_view text) {
    // Fields sit at fixed offsets. In "2026-12-01T10:00:20Z" the year is at 0, month at 5, day at
    // 8, hours at 11, minutes at 14 and seconds at 17. Any other length, or a missing 'T' or 'Z',
    // gives nothing.
    if (text.size() != 20 || text[10] != 'T' || text[19] != 'Z') {
        return std::nullopt;
    }
    const std::chrono::year_month_day day{std::chrono::year{Digits(text, 0, 4)},
                                          std::chrono::month(Digits(text, 5, 2)),
                                          std::chrono::day(Digits(text, 8, 2))};
    const int hours = Digits(text, 11, 2);
    const int minutes = Digits(text, 14, 2);
    const int seconds = Digits(text, 17, 2);
    // day.ok() rejects dates the calendar lacks, such as month 13 or 31 April.
    if (!day.ok() || hours < 0 || minutes < 0 || seconds < 0) {
        return std::nullopt;
    }
    return std::chrono::sys_days{day} + std::chrono::hours{hours} + std::chrono::minutes{minutes} +
           std::chrono::seconds{seconds};
}

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    UtcTime(now, utc);
    char text[32];
    // The output is 20 characters plus its terminator, well within 32.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::int64_t WallClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace telikon::station
