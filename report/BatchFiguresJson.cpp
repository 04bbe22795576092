/*
 * Turns a batch's figures into one JSON object under fixed keys. Scalar counts go in as they are,
 * while journal text that may be empty and optional counts become null when absent. Each list
 * (hours, failure kinds, duration buckets, ports, stations, units given up and units programmed
 * again) becomes an array of objects. Places serves both ports and stations, and adds the port and
 * adapter keys only for ports.
 */
#include "BatchFiguresJson.h"

#include <optional>
#include <string>
#include <vector>

namespace telikon::report {

namespace {

using nlohmann::json;
using station::BatchFigures;

// Empty text, where the journal has no such value, as null: a script tells "none" from a name.
json TextOrNull(const std::string& text) {
    return text.empty() ? json(nullptr) : json(text);
}

// An empty optional becomes null rather than zero, so a consumer can tell a missing figure, such
// as a yield with no first attempts, from a real 0.
template <typename Value>
json ValueOrNull(const std::optional<Value>& value) {
    return value ? json(*value) : json(nullptr);
}

json Places(const std::vector<station::PlaceFigures>& places, bool ports) {
    json list = json::array();
    for (const station::PlaceFigures& place : places) {
        json item = {{"attempts", place.attempts},
                     {"first_attempts", place.firstAttempts},
                     {"first_passed", place.firstPassed},
                     {"first_pass_yield", ValueOrNull(place.FirstPassYield())},
                     {"failures", place.failures}};
        // A port's name is the port's own, so the station it belongs to goes alongside it. A
        // station figure's name is the station itself, so it goes under "station" and no port keys
        // appear.
        if (ports) {
            item["station"] = TextOrNull(place.station);
            item["port"] = place.name;
            item["adapter_serial"] = TextOrNull(place.adapterSerial);
        } else {
            item["station"] = TextOrNull(place.name);
        }
        list.push_back(std::move(item));
    }
    return list;
}

json Units(const std::vector<station::UnitFigures>& units) {
    json list = json::array();
    for (const station::UnitFigures& unit : units) {
        list.push_back({{"unit", unit.unit},
                        {"attempts", unit.attempts},
                        {"programmed", unit.programmed},
                        {"failures", unit.failures}});
    }
    return list;
}

}  // namespace

nlohmann::json BatchFiguresJson(const BatchFigures& f) {
    json hours = json::array();
    for (const station::HourFigures& hour : f.hours) {
        hours.push_back(
            {{"hour", hour.hour}, {"programmed", hour.programmed}, {"failed", hour.failed}});
    }
    json kinds = json::array();
    // Kinds appear in the order failuresByKind yields them, each written as UnitOutcomeName's text
    // rather than its enum value.
    for (const auto& [outcome, count] : f.failuresByKind) {
        kinds.push_back({{"kind", station::UnitOutcomeName(outcome)}, {"failures", count}});
    }
    json durations = json::array();
    for (const station::DurationBucket& bucket : f.durations) {
        // Each bucket stores only its lower bound, and the upper bound is derived by adding the
        // fixed bucket width. With a width of 5, a bucket from 10 reads 10 to 15.
        durations.push_back({{"from_seconds", bucket.fromSeconds},
                             {"to_seconds", bucket.fromSeconds + station::kDurationBucketSeconds},
                             {"attempts", bucket.attempts}});
    }
    // The keys are the same whatever the content: an empty list gives an empty array, never a
    // missing key.
    return {{"checksums", f.checksums},
            {"units_in_table", ValueOrNull(f.inTable)},
            {"left", ValueOrNull(f.left)},
            {"attempts", f.attempts},
            {"units", f.units},
            {"programmed", f.programmed},
            {"failed_for_good", f.failedForGood},
            {"interrupted", f.interrupted},
            {"first_attempt", TextOrNull(f.firstAttempt)},
            {"last_attempt", TextOrNull(f.lastAttempt)},
            {"stations", f.stations},
            {"ports", Places(f.ports, true)},
            {"station_figures", Places(f.stationFigures, false)},
            {"per_hour", hours},
            {"failures_by_kind", kinds},
            {"durations", durations},
            {"units_failed_for_good", Units(f.givenUp)},
            {"units_programmed_again", Units(f.programmedAgain)}};
}

}  // namespace telikon::report
