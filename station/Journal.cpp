#include "Journal.h"

#include <algorithm>

namespace telikon::station {

JournalStatus ProgrammedAmong(Journal& journal, const std::vector<UnitRow>& rows,
                              std::set<std::string>& programmed) {
    // Both sides in ascending order, walked side by side: a journal of many more units than the
    // table costs one comparison each, not a lookup. The table's side is pointers, half the
    // memory of views beside a table of a hundred thousand units.
    std::vector<const std::string*> units;
    units.reserve(rows.size());
    for (const UnitRow& row : rows) {
        units.push_back(&row.unit);
    }
    std::sort(units.begin(), units.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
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

}  // namespace telikon::station
