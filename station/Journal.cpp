#include "Journal.h"

#include <string_view>
#include <unordered_set>

namespace telikon::station {

JournalStatus ProgrammedAmong(Journal& journal, const std::vector<UnitRow>& rows,
                              std::set<std::string>& programmed) {
    std::unordered_set<std::string_view> units;
    units.reserve(rows.size());
    for (const UnitRow& row : rows) {
        units.insert(row.unit);
    }
    return journal.ProgrammedUnits([&](const std::string& unit) {
        if (units.contains(unit)) {
            programmed.insert(unit);
        }
    });
}

}  // namespace telikon::station
