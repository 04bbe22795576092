/*
 * Turns the `kAttemptColumns` table into SQL text and moves one column's value between an
 * `Attempt` and its stored form. `AttemptColumns` filters the table by journal kind and column
 * set. The statement builders then emit SQLite or PostgreSQL text from those filtered columns or
 * from the whole table. Every list keeps the table's order, so an insert's i-th parameter is the
 * i-th column it was given.
 */
#include "AttemptSchema.h"

#include <algorithm>

namespace telikon::station {

namespace {

// A `since` of 0 means the kind has no such column, so, for example, `station` and `attempt_key`
// are in no SQLite set at all.
bool InSet(const AttemptColumn& column, JournalKind kind, ColumnSet set) {
    if (DeclarationIn(column, kind).since == 0) {
        return false;
    }
    switch (set) {
        case ColumnSet::Stored:
            return true;
        case ColumnSet::Read:
            return column.value != AttemptValue::Image && column.value != AttemptValue::Key;
        case ColumnSet::ReadWithImage:
            return column.value != AttemptValue::Key;
        case ColumnSet::Listed:
            return column.listed;
    }
    // Reached only for a value outside the enum.
    return false;
}

}  // namespace

std::vector<const AttemptColumn*> AttemptColumns(JournalKind kind, ColumnSet set) {
    std::vector<const AttemptColumn*> columns;
    // The pointers point into the static table, so they stay valid for the whole program.
    for (const AttemptColumn& column : kAttemptColumns) {
        if (InSet(column, kind, set)) {
            columns.push_back(&column);
        }
    }
    return columns;
}

std::string ColumnNames(std::span<const AttemptColumn* const> columns,
                        std::span<const AttemptColumn* const> absent) {
    std::string names;
    for (const AttemptColumn* column : columns) {
        names += names.empty() ? "" : ", ";
        // A column found in `absent` becomes a literal NULL in its place, so the select keeps its
        // shape: columns {unit, image} with image absent give "unit, NULL".
        const bool there = std::find(absent.begin(), absent.end(), column) == absent.end();
        names += there ? column->name : "NULL";
    }
    return names;
}

std::string CreateAttemptsTable(JournalKind kind, std::string_view table, int version) {
    // The id column is added by hand in each kind's own form before the table's columns.
    std::string create =
        "CREATE TABLE IF NOT EXISTS " + std::string(table) +
        (kind == JournalKind::Sqlite ? " (id INTEGER PRIMARY KEY"
                                     : " (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY");
    for (const AttemptColumn& column : kAttemptColumns) {
        const ColumnDeclaration& declared = DeclarationIn(column, kind);
        // Only columns the version already had: SQLite version 1 lacks `image` (since 2), and
        // version 2 has it.
        if (declared.since != 0 && declared.since <= version) {
            create.append(", ").append(column.name).append(" ").append(declared.type);
        }
    }
    return create + ")";
}

std::string AddAttemptColumn(JournalKind kind, std::string_view table,
                             const AttemptColumn& column) {
    // SQLite knows no IF NOT EXISTS here: its journal adds only the columns it finds missing.
    return "ALTER TABLE " + std::string(table) + " ADD COLUMN " +
           (kind == JournalKind::Postgres ? "IF NOT EXISTS " : "") + std::string(column.name) +
           " " + std::string(DeclarationIn(column, kind).type);
}

std::string InsertAttempt(JournalKind kind, std::string_view table) {
    return InsertAttempt(kind, table, AttemptColumns(kind, ColumnSet::Stored));
}

std::string InsertAttempt(JournalKind kind, std::string_view table,
                          std::span<const AttemptColumn* const> columns) {
    std::string values;
    // Placeholders are 1-based: three columns give "?, ?, ?" in SQLite and "$1, $2, $3" in
    // PostgreSQL.
    for (std::size_t i = 1; i <= columns.size(); ++i) {
        values += i == 1 ? "" : ", ";
        values += kind == JournalKind::Sqlite ? "?" : "$" + std::to_string(i);
    }
    std::string insert = "INSERT INTO " + std::string(table) + " (" + ColumnNames(columns) +
                         ") VALUES (" + values + ")";
    // The key column is Stored only in PostgreSQL, so the conflict clause appears only there, and
    // only when the caller's columns include it.
    const AttemptColumn& key = ColumnOf(AttemptValue::Key);
    if (std::find(columns.begin(), columns.end(), &key) != columns.end()) {
        insert += " ON CONFLICT (" + std::string(key.name) + ") DO NOTHING";
    }
    return insert;
}

std::string_view ColumnText(const AttemptColumn& column, const Attempt& attempt) {
    if (column.value == AttemptValue::Outcome) {
        return UnitOutcomeName(attempt.outcome);
    }
    // Image and Key columns have no text member, so they give an empty view. A text's view points
    // into `attempt` and lasts only while that string is unchanged.
    return column.text != nullptr ? std::string_view(attempt.*column.text) : std::string_view();
}

JournalStatus ReadColumnText(const AttemptColumn& column, std::string_view text, Attempt& attempt) {
    if (column.value == AttemptValue::Outcome) {
        // An unknown name fails with the text quoted and leaves `attempt.outcome` as it was.
        const std::optional<UnitOutcome> known = ParseUnitOutcome(text);
        if (!known) {
            return {JournalError::Failed,
                    "an attempt with an unknown outcome: " + std::string(text)};
        }
        attempt.outcome = *known;
    } else if (column.text != nullptr) {
        (attempt.*column.text).assign(text);
    }
    return {};
}

JournalStatus ReadImage(std::span<const std::uint8_t> bytes, Attempt& attempt) {
    // Any other size, including zero, is refused before anything is written to `attempt`.
    if (bytes.size() != kImageSize) {
        return {JournalError::Failed, "the image kept for " + attempt.unit + " is damaged (" +
                                          std::to_string(bytes.size()) + " bytes)"};
    }
    // Copied into a zero-filled image, so `attempt.image` is set only once the size has been
    // checked.
    ConfigImage image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    attempt.image = image;
    return {};
}

}  // namespace telikon::station
