#pragma once

// Every column of the journal's table of attempts, in one table: its name, its type in each kind
// of journal and the version of that kind's tables that brought it, what an empty value is
// stored as, and where it lives in an Attempt. Both journals' tables, statements and reading of
// a row, the listings' columns and the benchmark's journals are made from it: a new column is
// one entry here, with the version that brings it, and that version's upgrade step.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Journal.h"

namespace telikon::station {

enum class JournalKind { Sqlite, Postgres };

enum class AttemptValue {
    Text,     // one of the attempt's strings (AttemptColumn::text)
    Outcome,  // the attempt's outcome, by its stable name
    Image,    // the image as sent, its bytes as they are
    Key,      // not the attempt's own: what makes a second writing of it do nothing
};

// A column as one kind of journal declares it: its type and constraints, and the version of
// that kind's tables that brought it (0: the kind has no such column). A column added after the
// first version must allow nulls, as every attempt recorded before it has none.
struct ColumnDeclaration {
    std::string_view type;
    int since = 0;
};

struct AttemptColumn {
    std::string_view name;
    AttemptValue value;
    std::string Attempt::*text;  // for Text only
    ColumnDeclaration sqlite;
    ColumnDeclaration postgres;
    // Stored as NULL when empty, and listed as null in JSON; the others are stored as ''. A key
    // is unique only when given.
    bool nullWhenEmpty;
    bool listed;  // a column of `telikon journal --csv` and --json
};

namespace attempt_schema_detail {

constexpr AttemptColumn Text(std::string_view name, std::string Attempt::*text,
                             ColumnDeclaration sqlite, ColumnDeclaration postgres,
                             bool nullWhenEmpty = false) {
    return {name, AttemptValue::Text, text, sqlite, postgres, nullWhenEmpty, true};
}

}  // namespace attempt_schema_detail

// In the order of the listings' columns and of the tables a new journal gets.
inline constexpr auto kAttemptColumns = [] {
    using namespace attempt_schema_detail;
    using A = Attempt;
    // Every journal has had these since its first version.
    constexpr ColumnDeclaration kSqliteText{"TEXT", 1}, kSqliteRequired{"TEXT NOT NULL", 1};
    constexpr ColumnDeclaration kPostgresText{"text", 1}, kPostgresRequired{"text NOT NULL", 1};
    return std::array{
        Text("unit", &A::unit, kSqliteRequired, kPostgresRequired),
        Text("port", &A::port, kSqliteRequired, kPostgresRequired),
        Text("device", &A::device, kSqliteRequired, kPostgresRequired),
        Text("by_id", &A::byId, kSqliteText, kPostgresText, true),
        Text("adapter_serial", &A::adapterSerial, kSqliteText, kPostgresText, true),
        Text("version", &A::version, kSqliteText, kPostgresText),
        Text("checksum", &A::checksum, kSqliteText, kPostgresText),
        Text("started_at", &A::startedAt, kSqliteRequired, kPostgresRequired),
        Text("finished_at", &A::finishedAt, kSqliteRequired, kPostgresRequired),
        AttemptColumn{"outcome", AttemptValue::Outcome, nullptr, kSqliteRequired, kPostgresRequired,
                      false, true},
        Text("message", &A::message, kSqliteText, kPostgresText),
        // Only a journal that stations share records which one made each attempt.
        Text("station", &A::station, {}, kPostgresRequired),
        AttemptColumn{
            "image", AttemptValue::Image, nullptr, {"BLOB", 2}, {"bytea", 1}, true, false},
        AttemptColumn{
            "attempt_key", AttemptValue::Key, nullptr, {}, {"text UNIQUE", 2}, true, false},
    };
}();

constexpr const ColumnDeclaration& DeclarationIn(const AttemptColumn& column, JournalKind kind) {
    return kind == JournalKind::Sqlite ? column.sqlite : column.postgres;
}

// The latest version of each kind's attempts: what a new journal is made as.
constexpr int LatestAttemptsVersion(JournalKind kind) {
    int latest = 0;
    for (const AttemptColumn& column : kAttemptColumns) {
        latest = std::max(latest, DeclarationIn(column, kind).since);
    }
    return latest;
}

// The column of that value (not Text): where it is asked for at compile time, a table without
// exactly one does not compile. (Found by index: GCC's sanitizers make a comparison of pointers
// no constant.)
constexpr const AttemptColumn& ColumnOf(AttemptValue value) {
    std::size_t found = kAttemptColumns.size();
    for (std::size_t i = 0; i < kAttemptColumns.size(); ++i) {
        if (kAttemptColumns[i].value == value) {
            if (found != kAttemptColumns.size()) {
                throw "two columns of one value";
            }
            found = i;
        }
    }
    if (found == kAttemptColumns.size()) {
        throw "no column of that value";
    }
    return kAttemptColumns[found];
}

// Names once each, a place in an Attempt for every text and only for texts, and no column that
// came later refusing the nulls of the attempts recorded before it.
constexpr bool AttemptColumnsAreSound() {
    for (std::size_t i = 0; i < kAttemptColumns.size(); ++i) {
        const AttemptColumn& column = kAttemptColumns[i];
        if ((column.value == AttemptValue::Text) != (column.text != nullptr)) {
            return false;
        }
        for (const JournalKind kind : {JournalKind::Sqlite, JournalKind::Postgres}) {
            const ColumnDeclaration& declared = DeclarationIn(column, kind);
            if (declared.since > 1 && declared.type.find("NOT NULL") != std::string_view::npos) {
                return false;
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (kAttemptColumns[j].name == column.name) {
                return false;
            }
        }
    }
    // Exactly one column of each of the others.
    return !ColumnOf(AttemptValue::Outcome).name.empty() &&
           !ColumnOf(AttemptValue::Image).name.empty() && !ColumnOf(AttemptValue::Key).name.empty();
}
static_assert(AttemptColumnsAreSound());

// Which columns a statement names, in the table's order.
enum class ColumnSet {
    Stored,         // every column the kind has: what a record writes
    Read,           // what an attempt is read back from, without its image (or the key)
    ReadWithImage,  // the same and the image
    Listed,         // the listings' columns
};
std::vector<const AttemptColumn*> AttemptColumns(JournalKind kind, ColumnSet set);

// "a, b, c"; a column among `absent` is read as NULL.
std::string ColumnNames(std::span<const AttemptColumn* const> columns,
                        std::span<const AttemptColumn* const> absent = {});
// The table of attempts as `version` of `kind` had it, made where missing.
std::string CreateAttemptsTable(JournalKind kind, std::string_view table, int version);
// What brings a table without `column` up to one with it.
std::string AddAttemptColumn(JournalKind kind, std::string_view table, const AttemptColumn& column);
// Records an attempt: the Stored columns as parameters in their order (? in SQLite, $1 … $n in
// PostgreSQL, where an attempt whose key was written before is not written again).
std::string InsertAttempt(JournalKind kind, std::string_view table);
// The same of only `columns`, in their order.
std::string InsertAttempt(JournalKind kind, std::string_view table,
                          std::span<const AttemptColumn* const> columns);

// A Text or Outcome column's value, as it is stored and listed.
std::string_view ColumnText(const AttemptColumn& column, const Attempt& attempt);
// A Text or Outcome column's value read back into `attempt`; a null reads as "". Failed for an
// outcome no version has written.
JournalStatus ReadColumnText(const AttemptColumn& column, std::string_view text, Attempt& attempt);
// The image kept for `attempt`'s unit, read back; Failed when it is not an image's size.
JournalStatus ReadImage(std::span<const std::uint8_t> bytes, Attempt& attempt);

}  // namespace telikon::station
