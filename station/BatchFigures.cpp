/*
 * Reads a batch's journal once and turns its attempts into report figures. ReadBatchFigures hands
 * each attempt that the filter lets through to a Tally, whose Add updates counts per unit, port,
 * station, hour, failure kind and duration bucket. Only after a read that succeeded does Finish
 * turn those counts into a BatchFigures. Units live in UnitTally, a compact hash table over names
 * stored in blocks that never move, so memory follows the distinct units rather than the attempts.
 * Finish can only be called on an rvalue and moves the figures out, so it ends the Tally's use.
 */
#include "BatchFigures.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "RetryRule.h"
#include "UtcClock.h"

namespace telikon::station {

namespace {

using Seconds = std::chrono::sys_seconds;

// Splits the time into a day and the time since midnight, then prints both as ISO 8601 UTC text
// ending in Z, 20 characters, which fit the 32-byte buffer with its terminator.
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

// Interrupted is neither success nor failure, so it is kept out of both sides here.
bool IsFailure(UnitOutcome outcome) {
    return outcome != UnitOutcome::Programmed && outcome != UnitOutcome::Interrupted;
}

// Each unit seen, once, in some 35 bytes where a map of strings took well over 100: a batch of a
// million units stays within the memory a report may take. The names are kept end to end in
// blocks that never move, the units in a deque, which grows without copying what it holds, and
// an open-addressed table of their indices finds a unit by its name.
class UnitTally {
  public:
    // Name points into a names block of UnitTally and is read back by length, as the copy has no
    // terminator. The 31-bit length shares a word with firstFinished.
    struct Unit {
        std::string_view Name() const { return {name, length}; }

        const char* name;
        std::uint32_t length : 31;
        std::uint32_t firstFinished : 1;  // an attempt that was not interrupted has been seen
        std::uint32_t attempts;
        std::uint32_t programmed;
        std::uint32_t failures;
    };

    // The unit named so, added where it is new.
    Unit& operator[](std::string_view name) {
        // Grows once the table would be more than three quarters full, so SlotOf's probe always
        // reaches an empty slot. Example: 1024 slots take 768 units, and adding the 769th grows
        // the table to 2048. On the first call there are no slots, so the table grows to 1024.
        // Growth comes before SlotOf so the slot it finds stays valid.
        if ((units_.size() + 1) * 4 > slots_.size() * 3) {
            Grow();
        }
        std::size_t slot = SlotOf(name);
        // An empty slot means the name is new. The slot stores index + 1 so that 0 can mean empty.
        if (slots_[slot] == 0) {
            units_.push_back({Keep(name), static_cast<std::uint32_t>(name.size()), 0, 0, 0, 0});
            slots_[slot] = static_cast<std::uint32_t>(units_.size());
        }
        // std::deque::push_back keeps references to earlier elements valid, so a Unit& returned
        // earlier survives later insertions.
        return units_[slots_[slot] - 1];
    }

    const Unit* Find(std::string_view name) const {
        // With no slots yet the mask in SlotOf would be wrong, so an empty table answers null
        // before probing.
        if (slots_.empty()) {
            return nullptr;
        }
        const std::uint32_t index = slots_[SlotOf(name)];
        return index == 0 ? nullptr : &units_[index - 1];
    }

    std::size_t size() const { return units_.size(); }
    auto begin() const { return units_.begin(); }
    auto end() const { return units_.end(); }

  private:
    static constexpr std::size_t kNamesBlock = std::size_t{1} << 20;

    // The slot that holds `name`'s index, or the empty one where it would go.
    std::size_t SlotOf(std::string_view name) const {
        // The slot count is always 1024 times a power of two, so masking with size − 1 gives a
        // slot index.
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = std::hash<std::string_view>{}(name)&mask;
        // Linear probing: the search steps to the next slot, wrapping at the end, until it finds
        // this name or an empty slot.
        while (slots_[slot] != 0 && units_[slots_[slot] - 1].Name() != name) {
            slot = (slot + 1) & mask;
        }
        return slot;
    }

    void Grow() {
        // Each unit's index is placed again in a table of double the size. Names are unique, so
        // each index lands in a slot of its own.
        slots_.assign(std::max<std::size_t>(1024, slots_.size() * 2), 0);
        for (std::size_t i = 0; i < units_.size(); ++i) {
            slots_[SlotOf(units_[i].Name())] = static_cast<std::uint32_t>(i + 1);
        }
    }

    const char* Keep(std::string_view name) {
        // A name that does not fit in the current block opens a new block of 1 MiB, or of the
        // name's own size if that is larger. The unused tail of the old block is left as it is.
        // Blocks are never reallocated, so every Unit::name pointer stays valid.
        if (names_.empty() || namesUsed_ + name.size() > namesBlock_) {
            namesBlock_ = std::max(kNamesBlock, name.size());
            // The bytes are left uninitialised, because only copied name bytes are ever read, by
            // their length.
            names_.push_back(std::make_unique_for_overwrite<char[]>(namesBlock_));
            namesUsed_ = 0;
        }
        char* kept = names_.back().get() + namesUsed_;
        std::copy(name.begin(), name.end(), kept);
        namesUsed_ += name.size();
        return kept;
    }

    std::deque<Unit> units_;
    std::vector<std::uint32_t> slots_;  // a unit's index + 1, 0 where empty
    std::vector<std::unique_ptr<char[]>> names_;
    std::size_t namesBlock_ = 0;
    std::size_t namesUsed_ = 0;
};

// A port by its station and name, found without copying either.
using PortKey = std::pair<std::string, std::string>;
// A transparent comparator, so ports_.find can take a pair of string_views. It orders them by
// station and then by name, the same order as the stored PortKeys.
struct PortOrder {
    using is_transparent = void;
    using Viewed = std::pair<std::string_view, std::string_view>;
    static Viewed View(const PortKey& key) { return {key.first, key.second}; }
    static Viewed View(const Viewed& key) { return key; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        return View(a) < View(b);
    }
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
        // An attempt without a checksum inserts an empty one here, which Finish removes.
        checksums_.insert(a.checksum);
        if (!a.station.empty()) {
            stations_.insert(a.station);
        }
        // UTC timestamps in one fixed format compare as text in time order, so the smallest text
        // is the earliest start.
        if (figures_.firstAttempt.empty() || a.startedAt < figures_.firstAttempt) {
            figures_.firstAttempt = a.startedAt;
        }
        figures_.lastAttempt = std::max(figures_.lastAttempt, a.finishedAt);

        // Keying by byId where the journal has one lets a port named in two ways (COM1 or a device
        // path) count as one. Pairing it with the station keeps the same name on two stations
        // apart.
        const std::string_view portName = a.byId.empty() ? a.port : a.byId;
        auto foundPort = ports_.find(PortOrder::Viewed{a.station, portName});
        if (foundPort == ports_.end()) {
            foundPort =
                ports_.emplace(PortKey{a.station, portName}, Named(a.station, portName)).first;
        }
        PlaceFigures& port = foundPort->second;
        // The latest known serial is kept. An attempt without one leaves the earlier serial in
        // place.
        if (!a.adapterSerial.empty() && port.adapterSerial != a.adapterSerial) {
            port.adapterSerial = a.adapterSerial;
        }
        auto foundStation = stationPlaces_.find(a.station);
        if (foundStation == stationPlaces_.end()) {
            foundStation = stationPlaces_.emplace(a.station, Named({}, a.station)).first;
        }
        PlaceFigures& station = foundStation->second;

        UnitTally::Unit& unit = units_[a.unit];
        // Both places count the attempt before the interrupted check, so an interrupted attempt
        // counts as an attempt and never as a failure there.
        for (PlaceFigures* place : {&port, &station}) {
            ++place->attempts;
            place->failures += IsFailure(a.outcome) ? 1 : 0;
        }
        ++unit.attempts;
        if (a.outcome == UnitOutcome::Interrupted) {
            ++figures_.interrupted;
            return;
        }
        // Only the unit's first attempt that was not interrupted is credited. Example: a unit that
        // fails on port A and is then programmed on port B gives A firstAttempts 1 and firstPassed
        // 0, and gives B nothing.
        if (!unit.firstFinished) {
            unit.firstFinished = 1;
            for (PlaceFigures* place : {&port, &station}) {
                ++place->firstAttempts;
                place->firstPassed += a.outcome == UnitOutcome::Programmed ? 1 : 0;
            }
        }
        // A finish time that does not parse still counts for the unit, but it skips the hour and
        // the duration.
        const std::optional<Seconds> finished = ParseUtcText(a.finishedAt);
        HourCount* hour =
            finished ? &hours_[std::chrono::floor<std::chrono::hours>(*finished)] : nullptr;
        if (a.outcome == UnitOutcome::Programmed) {
            ++unit.programmed;
            if (hour) {
                ++hour->programmed;
            }
            // Durations are kept only for attempts that programmed the unit.
            AddDuration(a.startedAt, finished);
        } else {
            ++unit.failures;
            ++failureKinds_[a.outcome];
            if (hour) {
                ++hour->failed;
            }
        }
    }

    BatchFigures Finish(const std::vector<UnitRow>* table) && {
        // Removes the empty checksum that attempts without one added in Add.
        checksums_.erase("");
        figures_.checksums.assign(checksums_.begin(), checksums_.end());
        figures_.stations.assign(stations_.begin(), stations_.end());
        figures_.units = units_.size();
        // Counted before they are listed: a list of tens of thousands of units grown by doubling
        // would hold up to twice its size, and three times while it moves.
        std::size_t programmedAgain = 0;
        for (const UnitTally::Unit& unit : units_) {
            figures_.programmed += unit.programmed > 0 ? 1 : 0;
            figures_.failedForGood += GivenUp(unit) ? 1 : 0;
            programmedAgain += unit.programmed > 1 ? 1 : 0;
        }
        // The counts from the first loop make each reserve exact, so neither list grows while it
        // is being filled.
        figures_.givenUp.reserve(figures_.failedForGood);
        figures_.programmedAgain.reserve(programmedAgain);
        for (const UnitTally::Unit& unit : units_) {
            if (GivenUp(unit)) {
                figures_.givenUp.push_back(Figures(unit));
            }
            if (unit.programmed > 1) {
                figures_.programmedAgain.push_back(Figures(unit));
            }
        }
        // The deque holds units in the order they were first seen, so both lists are sorted by
        // unit name here.
        for (auto* list : {&figures_.givenUp, &figures_.programmedAgain}) {
            std::sort(list->begin(), list->end(),
                      [](const auto& a, const auto& b) { return a.unit < b.unit; });
        }
        if (table) {
            figures_.inTable = table->size();
            // A row counts as left when its unit has no attempt at all, or was never programmed
            // and has not yet been given up. A unit listed twice in the table counts twice.
            figures_.left = std::count_if(table->begin(), table->end(), [&](const UnitRow& row) {
                const UnitTally::Unit* unit = units_.Find(row.unit);
                return unit == nullptr || (unit->programmed == 0 && !GivenUp(*unit));
            });
        }
        figures_.ports = WorstFirst(ports_);
        figures_.stationFigures = WorstFirst(stationPlaces_);
        FinishHours();
        figures_.failuresByKind.assign(failureKinds_.begin(), failureKinds_.end());
        // The map yields kinds in enum order. The stable sort by count, highest first, keeps that
        // order among equal counts.
        std::stable_sort(figures_.failuresByKind.begin(), figures_.failuresByKind.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        if (!durations_.empty()) {
            // Fills every bucket from 0 up to the largest, with 0 where no attempt fell. Example:
            // counts {0: 3, 2: 1} give rows for 0 s (3), 5 s (0) and 10 s (1).
            for (long long bucket = 0; bucket <= durations_.rbegin()->first; ++bucket) {
                const auto found = durations_.find(bucket);
                figures_.durations.push_back({bucket * kDurationBucketSeconds,
                                              found == durations_.end() ? 0 : found->second});
            }
        }
        return std::move(figures_);
    }

  private:
    // Given up: never programmed and failed at least kFailuresBeforeGivingUp times.
    static bool GivenUp(const UnitTally::Unit& unit) {
        return unit.programmed == 0 &&
               unit.failures >= static_cast<std::uint32_t>(kFailuresBeforeGivingUp);
    }

    static PlaceFigures Named(std::string_view station, std::string_view name) {
        PlaceFigures place;
        place.station = station;
        place.name = name;
        return place;
    }

    static UnitFigures Figures(const UnitTally::Unit& unit) {
        return {std::string(unit.Name()), unit.attempts, unit.programmed, unit.failures};
    }

    void AddDuration(const std::string& startedAt, std::optional<Seconds> finished) {
        const std::optional<Seconds> started = ParseUtcText(startedAt);
        if (started && finished && *finished >= *started) {
            // Integer division by the bucket width. Example: 12 s gives bucket 2, reported from 10
            // s. An attempt whose finish comes before its start is skipped.
            ++durations_[(*finished - *started).count() / kDurationBucketSeconds];
        }
    }

    template <typename Places>
    static std::vector<PlaceFigures> WorstFirst(const Places& places) {
        std::vector<PlaceFigures> list;
        for (const auto& [key, place] : places) {
            list.push_back(place);
        }
        // A place with no first attempts has shown no yield: after every one that has.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            // Real yields lie between 0 and 1, so 2.0 puts places with no first attempts last.
            // Equal yields put more failures first, and the stable sort keeps map order (station,
            // then name) for full ties.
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
        // Walks hour by hour from the first to the last, so hours without attempts appear with
        // zero counts.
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
    UnitTally units_;
    std::map<PortKey, PlaceFigures, PortOrder> ports_;
    std::map<std::string, PlaceFigures, std::less<>> stationPlaces_;
    std::map<std::chrono::sys_time<std::chrono::hours>, HourCount> hours_;
    std::map<UnitOutcome, std::size_t> failureKinds_;
    std::map<long long, std::size_t> durations_;
};

// From is inclusive and to is exclusive, both compared as text against the start time. Station
// must match exactly.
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
    // Example: 3 first passes out of 4 first attempts give 0.75.
    return static_cast<double>(firstPassed) / static_cast<double>(firstAttempts);
}

JournalStatus ReadBatchFigures(Journal& journal, const ReportFilter& filter,
                               const std::vector<UnitRow>* table, BatchFigures& figures) {
    Tally tally;
    // The visitor always returns true, so every attempt is read. Figures are only written when the
    // read succeeded, so a failed read leaves the caller's figures as they were.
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
