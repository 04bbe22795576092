#include "UnitsTable.h"

#include <csv.h>

#include <algorithm>
#include <optional>
#include <set>

#include "Cp1250.h"
#include "FieldCatalogue.h"
#include "Texts.h"

namespace telikon::station {

namespace {

// A column a unit may set: a field of the catalogue that takes a typed value.
bool IsUnitField(std::string_view column) {
    const FieldEntry* entry = FindField(column);
    return entry != nullptr && entry->unitSettable;
}

// Stores a cell by the catalogue's rules; on a bad value returns why and leaves the image as it
// was. An empty cell keeps the image's own value.
std::optional<std::string> ApplyUnitField(ConfigImage& image, std::string_view column,
                                          std::string_view value) {
    if (value.empty()) {
        return std::nullopt;
    }
    const FieldEntry* entry = FindField(column);
    if (entry == nullptr) {
        return Tr("not a field a unit can set");
    }
    const StoreStatus stored = StoreTypedValue(image, *entry, value);
    return stored.ok() ? std::nullopt : std::optional(stored.reason());
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUnitColumn = "unit";

struct RawRow {
    int line = 0;
    std::vector<std::string> cells;
};

// Collects libcsv's callbacks into rows, each with the line it started on.
struct Collector {
    std::vector<RawRow> rows;
    std::vector<std::string> cells;
    int line = 1;          // the physical line being fed
    int rowStartLine = 1;  // where the row being built began

    static void Field(void* data, std::size_t length, void* self) {
        auto* c = static_cast<Collector*>(self);
        if (c->cells.empty()) {
            c->rowStartLine = c->line;
        }
        c->cells.emplace_back(static_cast<const char*>(data), length);
    }
    static void RowEnd(int, void* self) {
        auto* c = static_cast<Collector*>(self);
        const std::size_t cells = c->cells.size();
        c->rows.push_back({c->cells.empty() ? c->line : c->rowStartLine, std::move(c->cells)});
        c->cells.clear();
        c->cells.reserve(cells);  // the next row is most likely as long: no room to spare
    }
};

// The header decides: a spreadsheet set to Polish writes ';'.
unsigned char SeparatorOf(std::string_view text) {
    const std::string_view header = text.substr(0, text.find('\n'));
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool quoted = false;
    for (const char c : header) {
        quoted = c == '"' ? !quoted : quoted;
        commas += !quoted && c == ',';
        semicolons += !quoted && c == ';';
    }
    return semicolons > commas ? ';' : ',';
}

// The module holds its texts in code page 1250: a character the page lacks would reach it as "?".
std::optional<std::string> UnstorableInModule(std::string_view value) {
    if (const auto character = FirstCharacterNotInCp1250(value)) {
        // Appended, not "'" + std::string(...): GCC 12 at -O3 reports the inlined insert at the
        // front of a fresh string as overlapping copies (-Wrestrict), which they are not.
        std::string message = "'";
        message.append(*character).append("' cannot be stored in the module (code page 1250)");
        return message;
    }
    return std::nullopt;
}

// Makes the units from the rows as the reader gives them, the header first: a large table is
// never held as rows of text and as units at once.
class UnitMaker {
  public:
    UnitMaker(UnitsTable& table, const ConfigImage& base) : table_(table), base_(base) {}

    void TakeAll(std::vector<RawRow>& rows) {
        for (RawRow& raw : rows) {
            if (!header_) {
                Header(std::move(raw));
            } else if (unitIndex_ >= 0) {
                Unit(raw);
            }
        }
        rows.clear();
    }
    bool SawHeader() const { return header_.has_value(); }
    int HeaderLine() const { return header_ ? header_->line : 1; }

  private:
    void Header(RawRow raw) {
        header_ = std::move(raw);
        const RawRow& header = *header_;
        std::set<std::string> seenColumns;
        for (std::size_t i = 0; i < header.cells.size(); ++i) {
            const std::string& column = header.cells[i];
            if (column == kUnitColumn) {
                unitIndex_ = static_cast<int>(i);
            } else if (!IsUnitField(column)) {
                table_.problems.push_back({header.line, column, Tr("unknown column")});
            }
            if (!seenColumns.insert(column).second) {
                table_.problems.push_back({header.line, column, Tr("the column is named twice")});
            }
        }
        if (unitIndex_ < 0) {
            table_.problems.push_back(
                {header.line, std::string(kUnitColumn), Tr("the column is missing")});
        }
    }

    void Unit(RawRow& raw) {
        const RawRow& header = *header_;
        if (raw.cells.size() != header.cells.size()) {
            table_.problems.push_back(
                {raw.line, "",
                 Format(Tr("has %s cells, the header %s"), raw.cells.size(), header.cells.size())});
            return;
        }
        UnitRow row;
        row.line = raw.line;
        row.unit = raw.cells[static_cast<std::size_t>(unitIndex_)];
        if (row.unit.empty()) {
            table_.problems.push_back({raw.line, std::string(kUnitColumn), Tr("empty")});
        } else if (!units_.insert(row.unit).second) {
            table_.problems.push_back({raw.line, std::string(kUnitColumn),
                                       Format(Tr("'%s' is named on an earlier line"), row.unit)});
        }
        ConfigImage scratch = base_;
        row.fields.reserve(header.cells.size() - 1);
        for (std::size_t i = 0; i < header.cells.size(); ++i) {
            const std::string& column = header.cells[i];
            if (static_cast<int>(i) == unitIndex_ || !IsUnitField(column)) {
                continue;
            }
            if (auto reason = UnstorableInModule(raw.cells[i])) {
                table_.problems.push_back({raw.line, column, *reason});
                continue;
            }
            if (auto reason = ApplyUnitField(scratch, column, raw.cells[i])) {
                table_.problems.push_back({raw.line, column, *reason});
            }
            row.fields.emplace_back(column, std::move(raw.cells[i]));
        }
        table_.rows.push_back(std::move(row));
    }

    UnitsTable& table_;
    const ConfigImage& base_;
    std::optional<RawRow> header_;
    int unitIndex_ = -1;
    std::set<std::string> units_;
};

}  // namespace

UnitsTable ReadUnitsTable(std::string_view text, const ConfigImage& base) {
    UnitsTable table;
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    csv_parser parser{};
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        table.problems.push_back({0, "", Tr("cannot start the CSV reader")});
        return table;
    }
    csv_set_delim(&parser, SeparatorOf(text));
    Collector collector;
    UnitMaker maker(table, base);
    // Fed a line at a time, so that each row knows the line it started on.
    bool parsed = true;
    for (std::size_t start = 0; start < text.size() && parsed;) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        const std::string_view line = text.substr(start, end - start);
        parsed = csv_parse(&parser, line.data(), line.size(), Collector::Field, Collector::RowEnd,
                           &collector) == line.size();
        ++collector.line;
        start = end;
        maker.TakeAll(collector.rows);
    }
    parsed = parsed && csv_fini(&parser, Collector::Field, Collector::RowEnd, &collector) == 0;
    maker.TakeAll(collector.rows);
    if (!parsed) {
        // Not read as a table at all: what its rows seemed to say would only mislead.
        table = UnitsTable{};
        table.problems.push_back(
            {collector.line - 1, "",
             Format(Tr("not a valid CSV table: %s"), csv_strerror(csv_error(&parser)))});
    }
    csv_free(&parser);
    if (!parsed) {
        return table;
    }
    if (!maker.SawHeader()) {
        table.problems.push_back({1, "", Tr("the table is empty: a header row is needed")});
        return table;
    }
    if (table.rows.empty() && table.problems.empty()) {
        table.problems.push_back({maker.HeaderLine(), "", Tr("no units below the header")});
    }
    return table;
}

ConfigImage ImageForUnit(const ConfigImage& base, const UnitRow& row) {
    ConfigImage image = base;
    for (const auto& [column, value] : row.fields) {
        (void)ApplyUnitField(image, column, value);  // checked when the table was read
    }
    return image;
}

}  // namespace telikon::station
