#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConfigImage.h"

namespace telikon::station {

// One module to program: its identifier and the fields it sets, in the table's column order.
struct UnitRow {
    int line = 0;  // where the row starts in the file, from 1
    std::string unit;
    std::vector<std::pair<std::string, std::string>> fields;  // column, value (UTF-8)
};

// A problem found in the table, as "FILE:LINE: column: reason".
struct TableProblem {
    int line = 0;
    std::string column;
    std::string reason;
};

struct UnitsTable {
    std::vector<UnitRow> rows;
    std::vector<TableProblem> problems;  // every one found; the table is usable only without
};

// Reads a units table: a header row naming `unit` and any of the unit fields, then one row per
// module. Comma or semicolon separated (whichever the header uses), quoted fields as
// spreadsheets write them, UTF-8 (DecodeTableText reads a file's bytes) with or without a
// byte-order mark. Every value is tried on `base` by the editors' rules, and must hold only
// characters the module can store, so that a bad one is found before any module is touched.
UnitsTable ReadUnitsTable(std::string_view text, const ConfigImage& base);

// The image for `row`: `base` with the row's fields stored.
ConfigImage ImageForUnit(const ConfigImage& base, const UnitRow& row);

}  // namespace telikon::station
