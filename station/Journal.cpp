#include "Journal.h"

#include <algorithm>

namespace telikon::station {

namespace {

bool ByText(const std::string* a, const std::string* b) {
    return *a < *b;
}

// The table's units in ascending order. Pointers: half the memory of views beside a table of a
// hundred thousand units.
std::vector<const std::string*> SortedUnits(const std::vector<UnitRow>& rows) {
    std::vector<const std::string*> units;
    units.reserve(rows.size());
    for (const UnitRow& row : rows) {
        units.push_back(&row.unit);
    }
    std::sort(units.begin(), units.end(), ByText);
    return units;
}

}  // namespace

JournalStatus ProgrammedAmong(Journal& journal, const std::vector<UnitRow>& rows,
                              std::set<std::string>& programmed) {
    // Both sides in ascending order, walked side by side: a journal of many more units than the
    // table costs one comparison each, not a lookup.
    const std::vector<const std::string*> units = SortedUnits(rows);
    auto next = units.begin();
    std::string previous;
    return journal.ProgrammedUnits([&](const std::string& unit) {
        if (unit < previous) {
            next = units.begin();  // out of order after all: start the walk again
        }
        previous = unit;
        while (next != units.end() && **next < unit) {
            ++next;
        }
        if (next != units.end() && **next == unit) {
            programmed.insert(programmed.end(), unit);
        }
    });
}

JournalStatus FailedAmong(Journal& journal, const std::vector<UnitRow>& rows,
                          std::set<std::string>& failed) {
    // The attempts come in the order they were recorded, not by unit: each is looked up.
    const std::vector<const std::string*> units = SortedUnits(rows);
    std::set<std::string> programmed;
    const JournalStatus read = journal.ForEachAttempt([&](const Attempt& attempt) {
        if (!std::binary_search(units.begin(), units.end(), &attempt.unit, ByText)) {
            return true;
        }
        if (attempt.outcome == UnitOutcome::Programmed) {
            programmed.insert(attempt.unit);
        } else if (attempt.outcome != UnitOutcome::Interrupted) {
            failed.insert(attempt.unit);
        }
        return true;
    });
    std::erase_if(failed, [&](const std::string& unit) { return programmed.contains(unit); });
    return read;
}

}  // namespace telikon::station
