#include "BatchFigures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "RetryRule.h"

namespace telikon::station {

namespace {

using Seconds = std::chrono::sys_seconds;

int Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = -1;
    std::from_chars(text.data() + at, text.data() + at + count, value);
    return value;
}

// The journal's "2026-12-01T10:00:20Z"; nothing for any other text (a finish an interrupted
// version never wrote).
std::optional<Seconds> ParseUtc(std::string_view text) {
    if (text.size() != 20 || text[10] != 'T' || text[19] != 'Z') {
        return std::nullopt;
    }
    const std::chrono::year_month_day day{std::chrono::year{Digits(text, 0, 4)},
                                          std::chrono::month(Digits(text, 5, 2)),
                                          std::chrono::day(Digits(text, 8, 2))};
    const int hours = Digits(text, 11, 2);
    const int minutes = Digits(text, 14, 2);
    const int seconds = Digits(text, 17, 2);
    if (!day.ok() || hours < 0 || minutes < 0 || seconds < 0) {
        return std::nullopt;
    }
    return std::chrono::sys_days{day} + std::chrono::hours{hours} + std::chrono::minutes{minutes} +
           std::chrono::seconds{seconds};
}

std::string FormatUtc(Seconds time) {
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day day{days};
    const std::chrono::hh_mm_ss clock{time - days};
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02dZ",
                  static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text.data();
}

bool IsFailure(UnitOutcome outcome) {
    return outcome != UnitOutcome::Programmed && outcome != UnitOutcome::Interrupted;
}

struct UnitState {
    UnitFigures figures;
    bool firstFinished = false;  // an attempt that was not interrupted has been seen
};

struct HourCount {
    std::size_t programmed = 0;
    std::size_t failed = 0;
};

// What the pass keeps: one entry per unit, port, station, hour, checksum and bucket.
class Tally {
  public:
    void Add(const Attempt& a) {
        ++figures_.attempts;
        checksums_.insert(a.checksum);
        if (!a.station.empty()) {
            stations_.insert(a.station);
        }
        if (figures_.firstAttempt.empty() || a.startedAt < figures_.firstAttempt) {
            figures_.firstAttempt = a.startedAt;
        }
        figures_.lastAttempt = std::max(figures_.lastAttempt, a.finishedAt);

        const std::string portName = a.byId.empty() ? a.port : a.byId;
        PlaceFigures& port = ports_[{a.station, portName}];
        port.station = a.station;
        port.name = portName;
        if (!a.adapterSerial.empty()) {
            port.adapterSerial = a.adapterSerial;
        }
        PlaceFigures& station = stationPlaces_[a.station];
        station.name = a.station;

        UnitState& unit = units_[a.unit];
        unit.figures.unit = a.unit;
        for (PlaceFigures* place : {&port, &station}) {
            ++place->attempts;
            place->failures += IsFailure(a.outcome) ? 1 : 0;
        }
        ++unit.figures.attempts;
        if (a.outcome == UnitOutcome::Interrupted) {
            ++figures_.interrupted;
            return;
        }
        if (!unit.firstFinished) {
            unit.firstFinished = true;
            for (PlaceFigures* place : {&port, &station}) {
                ++place->firstAttempts;
                place->firstPassed += a.outcome == UnitOutcome::Programmed ? 1 : 0;
            }
        }
        const std::optional<Seconds> finished = ParseUtc(a.finishedAt);
        HourCount* hour =
            finished ? &hours_[std::chrono::floor<std::chrono::hours>(*finished)] : nullptr;
        if (a.outcome == UnitOutcome::Programmed) {
            ++unit.figures.programmed;
            if (hour) {
                ++hour->programmed;
            }
            AddDuration(a.startedAt, finished);
        } else {
            ++unit.figures.failures;
            ++failureKinds_[a.outcome];
            if (hour) {
                ++hour->failed;
            }
        }
    }

    BatchFigures Finish(const std::vector<UnitRow>* table) && {
        checksums_.erase("");
        figures_.checksums.assign(checksums_.begin(), checksums_.end());
        figures_.stations.assign(stations_.begin(), stations_.end());
        figures_.units = units_.size();
        for (auto& [name, state] : units_) {
            const UnitFigures& unit = state.figures;
            figures_.programmed += unit.programmed > 0 ? 1 : 0;
            if (GivenUp(unit)) {
                figures_.givenUp.push_back(unit);
            }
            if (unit.programmed > 1) {
                figures_.programmedAgain.push_back(unit);
            }
        }
        figures_.failedForGood = figures_.givenUp.size();
        for (auto* list : {&figures_.givenUp, &figures_.programmedAgain}) {
            std::sort(list->begin(), list->end(),
                      [](const auto& a, const auto& b) { return a.unit < b.unit; });
        }
        if (table) {
            figures_.inTable = table->size();
            figures_.left = std::count_if(table->begin(), table->end(), [&](const UnitRow& row) {
                const auto found = units_.find(row.unit);
                return found == units_.end() ||
                       (found->second.figures.programmed == 0 && !GivenUp(found->second.figures));
            });
        }
        figures_.ports = WorstFirst(ports_);
        figures_.stationFigures = WorstFirst(stationPlaces_);
        FinishHours();
        figures_.failuresByKind.assign(failureKinds_.begin(), failureKinds_.end());
        std::stable_sort(figures_.failuresByKind.begin(), figures_.failuresByKind.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        if (!durations_.empty()) {
            for (long long bucket = 0; bucket <= durations_.rbegin()->first; ++bucket) {
                const auto found = durations_.find(bucket);
                figures_.durations.push_back({bucket * kDurationBucketSeconds,
                                              found == durations_.end() ? 0 : found->second});
            }
        }
        return std::move(figures_);
    }

  private:
    static bool GivenUp(const UnitFigures& unit) {
        return unit.programmed == 0 &&
               unit.failures >= static_cast<std::size_t>(kFailuresBeforeGivingUp);
    }

    void AddDuration(const std::string& startedAt, std::optional<Seconds> finished) {
        const std::optional<Seconds> started = ParseUtc(startedAt);
        if (started && finished && *finished >= *started) {
            ++durations_[(*finished - *started).count() / kDurationBucketSeconds];
        }
    }

    template <typename Key>
    static std::vector<PlaceFigures> WorstFirst(const std::map<Key, PlaceFigures>& places) {
        std::vector<PlaceFigures> list;
        for (const auto& [key, place] : places) {
            list.push_back(place);
        }
        // A place with no first attempts has shown no yield: after every one that has.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            const double yieldA = a.FirstPassYield().value_or(2.0);
            const double yieldB = b.FirstPassYield().value_or(2.0);
            return yieldA != yieldB ? yieldA < yieldB : a.failures > b.failures;
        });
        return list;
    }

    void FinishHours() {
        if (hours_.empty()) {
            return;
        }
        for (auto hour = hours_.begin()->first; hour <= hours_.rbegin()->first;
             hour += std::chrono::hours{1}) {
            const auto found = hours_.find(hour);
            const HourCount count = found == hours_.end() ? HourCount{} : found->second;
            figures_.hours.push_back({FormatUtc(hour), count.programmed, count.failed});
        }
    }

    BatchFigures figures_;
    std::set<std::string> checksums_;
    std::set<std::string> stations_;
    std::unordered_map<std::string, UnitState> units_;
    std::map<std::pair<std::string, std::string>, PlaceFigures> ports_;
    std::map<std::string, PlaceFigures> stationPlaces_;
    std::map<std::chrono::sys_time<std::chrono::hours>, HourCount> hours_;
    std::map<UnitOutcome, std::size_t> failureKinds_;
    std::map<long long, std::size_t> durations_;
};

bool Passes(const ReportFilter& filter, const Attempt& a) {
    return (filter.from.empty() || a.startedAt >= filter.from) &&
           (filter.to.empty() || a.startedAt < filter.to) &&
           (filter.station.empty() || a.station == filter.station);
}

}  // namespace

std::optional<double> PlaceFigures::FirstPassYield() const {
    if (firstAttempts == 0) {
        return std::nullopt;
    }
    return static_cast<double>(firstPassed) / static_cast<double>(firstAttempts);
}

JournalStatus ReadBatchFigures(Journal& journal, const ReportFilter& filter,
                               const std::vector<UnitRow>* table, BatchFigures& figures) {
    Tally tally;
    const JournalStatus read = journal.ForEachAttempt([&](const Attempt& a) {
        if (Passes(filter, a)) {
            tally.Add(a);
        }
        return true;
    });
    if (read.ok()) {
        figures = std::move(tally).Finish(table);
    }
    return read;
}

}  // namespace telikon::station
