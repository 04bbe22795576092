#include "SqliteJournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

#include "AttemptSchema.h"
#include "JournalHold.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace telikon::station {

namespace {

constexpr std::string_view kTable = "attempts";
// The index below came with the images. Journals of the first version were all made with
// SQLite's default pages, before new journals were given large ones.
constexpr int kIndexSince = ColumnOf(AttemptValue::Image).sqlite.since;
constexpr const char* kLargePages = "PRAGMA page_size=65536";
// A station reads the journal once, walking an index, and then only appends to it: a cache of
// half a megabyte (SQLite's default is two) costs it nothing.
constexpr const char* kSmallCache = "PRAGMA cache_size=-512";
// What a resuming station and a saved image look for, without reading every attempt.
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS attempts_by_outcome ON attempts (outcome, unit)";

// The column's text as SQLite holds it until the next step; "" for a null.
std::string_view Text(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    if (text == nullptr) {
        return {};
    }
    return {reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// Closes the statement whatever way the function it serves ends.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

JournalStatus Open(const std::filesystem::path& path, bool create, sqlite3*& db) {
    // Building the index of a journal of a million attempts (an upgrade) sorts its keys in
    // pieces of at least this many pages held in memory, 250 by default: 16 MB of 64 KiB pages,
    // a quarter of what a resuming station may take. Pieces of a megabyte merge as fast. A
    // start-time setting, refused once SQLite is in use, which then keeps its own.
    static std::once_flag sorterSet;
    std::call_once(sorterSet, [] { sqlite3_config(SQLITE_CONFIG_PMASZ, 16); });
    // The journal's own mutex serialises every use of the connection: SQLite's would only be
    // taken again for each value read.
    const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                             : SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(Utf8FromPath(path).c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db != nullptr ? sqlite3_errmsg(db) : Tr("out of memory");
        sqlite3_close(db);
        db = nullptr;
        return {JournalError::CannotOpen, reason};
    }
    sqlite3_busy_timeout(db, 5000);
    return {};
}

// The stored columns of `attempt` as the parameters of InsertAttempt, in their order.
void BindAttempt(sqlite3_stmt* insert, const std::vector<const AttemptColumn*>& columns,
                 const Attempt& attempt) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const AttemptColumn& column = *columns[i];
        const int parameter = static_cast<int>(i) + 1;
        if (column.value == AttemptValue::Image) {
            if (attempt.image) {
                sqlite3_bind_blob(insert, parameter, attempt.image->data(),
                                  static_cast<int>(attempt.image->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(insert, parameter);
            }
            continue;
        }
        const std::string_view value = ColumnText(column, attempt);
        if (column.nullWhenEmpty && value.empty()) {
            sqlite3_bind_null(insert, parameter);
        } else {
            sqlite3_bind_text(insert, parameter, value.data(), static_cast<int>(value.size()),
                              SQLITE_TRANSIENT);
        }
    }
}

// The columns that came after the first version of the table and that the journal's table has
// not (yet): all of them where there is no table.
std::vector<const AttemptColumn*> LaterColumnsMissing(sqlite3* db) {
    std::vector<std::string> present;
    Statement info;
    if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('attempts')", -1, &info.handle,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(info.handle) == SQLITE_ROW) {
            present.emplace_back(Text(info.handle, 0));
        }
    }
    std::vector<const AttemptColumn*> missing;
    for (const AttemptColumn* column : AttemptColumns(JournalKind::Sqlite, ColumnSet::Stored)) {
        if (column->sqlite.since > 1 &&
            std::find(present.begin(), present.end(), column->name) == present.end()) {
            missing.push_back(column);
        }
    }
    return missing;
}

class SqliteJournal final : public Journal {
  public:
    SqliteJournal(sqlite3* db, std::unique_ptr<JournalHold> hold)
        : db_(db), hold_(std::move(hold)), missing_(LaterColumnsMissing(db)) {}
    ~SqliteJournal() override { sqlite3_close(db_); }  // before the hold is let go

    JournalStatus Prepare() {
        // The page size counts only for a new journal. A row is mostly its image: large pages
        // make a listing's read of every row cheap, and one attempt's commit is still small.
        for (const char* statement :
             {kLargePages, "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kSmallCache}) {
            if (sqlite3_exec(db_, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
                return {JournalError::CannotOpen, Failure(Tr("not a station journal")).reason()};
            }
        }
        return Upgrade();
    }

    JournalStatus Record(const Attempt& attempt) override {
        std::lock_guard lock(mutex_);
        Statement insert;
        const std::string statement = InsertAttempt(JournalKind::Sqlite, kTable);
        if (sqlite3_prepare_v2(db_, statement.c_str(), -1, &insert.handle, nullptr) != SQLITE_OK) {
            return Failure(Tr("cannot record"));
        }
        BindAttempt(insert.handle, AttemptColumns(JournalKind::Sqlite, ColumnSet::Stored), attempt);
        // One statement, one transaction: committed when it returns.
        if (sqlite3_step(insert.handle) != SQLITE_DONE) {
            return Failure(Tr("cannot record"));
        }
        return {};
    }

    JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) override {
        std::lock_guard lock(mutex_);
        Statement select;
        const auto columns = AttemptColumns(JournalKind::Sqlite, ColumnSet::Read);
        const std::string query = "SELECT " + ColumnNames(columns) + " FROM attempts ORDER BY id";
        if (sqlite3_prepare_v2(db_, query.c_str(), -1, &select.handle, nullptr) != SQLITE_OK) {
            return Failure(Tr("not a station journal"));
        }
        // One attempt, its strings' buffers used again row after row.
        Attempt attempt;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(select.handle)) == SQLITE_ROW) {
            if (JournalStatus read = ReadAttempt(select.handle, columns, attempt); !read.ok()) {
                return read;
            }
            if (!visit(attempt)) {
                return {};
            }
        }
        return step == SQLITE_DONE ? JournalStatus{} : Failure(Tr("cannot read"));
    }

    JournalStatus ProgrammedUnits(const std::function<void(const std::string&)>& visit) override {
        std::lock_guard lock(mutex_);
        Statement select;
        if (sqlite3_prepare_v2(db_,
                               "SELECT DISTINCT unit FROM attempts WHERE outcome = ? ORDER BY unit",
                               -1, &select.handle, nullptr) != SQLITE_OK) {
            return Failure(Tr("not a station journal"));
        }
        BindOutcome(select.handle, 1, UnitOutcome::Programmed);
        std::string unit;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(select.handle)) == SQLITE_ROW) {
            unit.assign(Text(select.handle, 0));
            visit(unit);
        }
        return step == SQLITE_DONE ? JournalStatus{} : Failure(Tr("cannot read"));
    }

    JournalStatus LastProgrammed(const std::string& unit, std::optional<Attempt>& found) override {
        std::lock_guard lock(mutex_);
        found.reset();
        Statement select;
        // A journal read as an earlier version wrote it lacks the columns that came later.
        const auto columns = AttemptColumns(JournalKind::Sqlite, ColumnSet::ReadWithImage);
        const std::string query = "SELECT " + ColumnNames(columns, missing_) +
                                  " FROM attempts WHERE outcome = ? AND unit = ?"
                                  " ORDER BY id DESC LIMIT 1";
        if (sqlite3_prepare_v2(db_, query.c_str(), -1, &select.handle, nullptr) != SQLITE_OK) {
            return Failure(Tr("not a station journal"));
        }
        BindOutcome(select.handle, 1, UnitOutcome::Programmed);
        sqlite3_bind_text(select.handle, 2, unit.c_str(), static_cast<int>(unit.size()),
                          SQLITE_TRANSIENT);
        const int step = sqlite3_step(select.handle);
        if (step == SQLITE_DONE) {
            return {};
        }
        if (step != SQLITE_ROW) {
            return Failure(Tr("cannot read"));
        }
        Attempt attempt;
        if (JournalStatus read = ReadAttempt(select.handle, columns, attempt); !read.ok()) {
            return read;
        }
        found = std::move(attempt);
        return {};
    }

  private:
    JournalStatus Failure(const std::string& what) {
        return {JournalError::Failed, what + ": " + sqlite3_errmsg(db_)};
    }

    static void BindOutcome(sqlite3_stmt* statement, int index, UnitOutcome outcome) {
        const std::string_view name = UnitOutcomeName(outcome);
        sqlite3_bind_text(statement, index, name.data(), static_cast<int>(name.size()),
                          SQLITE_STATIC);
    }

    // The row's `columns` into `attempt`; an image only where one was kept.
    static JournalStatus ReadAttempt(sqlite3_stmt* statement,
                                     const std::vector<const AttemptColumn*>& columns,
                                     Attempt& attempt) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int index = static_cast<int>(i);
            JournalStatus read;
            if (columns[i]->value != AttemptValue::Image) {
                read = ReadColumnText(*columns[i], Text(statement, index), attempt);
            } else if (sqlite3_column_type(statement, index) != SQLITE_NULL) {
                const void* blob = sqlite3_column_blob(statement, index);
                read = ReadImage({static_cast<const std::uint8_t*>(blob),
                                  static_cast<std::size_t>(sqlite3_column_bytes(statement, index))},
                                 attempt);
            }
            if (!read.ok()) {
                return read;
            }
        }
        return {};
    }

    // Brings a journal of any earlier version to today's table, all in one transaction so that a
    // failure leaves it as it was: the columns that came later, and the index. A new journal is
    // made here.
    JournalStatus Upgrade() {
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return {JournalError::CannotOpen, Failure(Tr("not a station journal")).reason()};
        }
        JournalStatus status = UpgradeInTransaction();
        if (status.ok() && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            status = Failure(Tr("cannot upgrade the journal"));
        }
        if (!status.ok()) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        missing_ = LaterColumnsMissing(db_);
        return status;
    }

    JournalStatus UpgradeInTransaction() {
        const std::string create = CreateAttemptsTable(JournalKind::Sqlite, kTable,
                                                       LatestAttemptsVersion(JournalKind::Sqlite));
        if (sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            return {JournalError::CannotOpen, Failure(Tr("not a station journal")).reason()};
        }
        for (const AttemptColumn* column : LaterColumnsMissing(db_)) {
            const std::string add = AddAttemptColumn(JournalKind::Sqlite, kTable, *column);
            if (sqlite3_exec(db_, add.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                return Failure(Tr("cannot upgrade the journal"));
            }
        }
        if (sqlite3_exec(db_, kCreateIndex, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return Failure(Tr("cannot upgrade the journal"));
        }
        return {};
    }

    sqlite3* db_;
    std::unique_ptr<JournalHold> hold_;
    std::mutex mutex_;
    // Read as NULL from a journal read as an earlier version wrote it.
    std::vector<const AttemptColumn*> missing_;
};

}  // namespace

JournalStatus OpenSqliteJournalForStation(const std::filesystem::path& path,
                                          std::unique_ptr<Journal>& journal) {
    std::unique_ptr<JournalHold> hold;
    if (JournalStatus held = JournalHold::Take(path, hold); !held.ok()) {
        return held;
    }
    sqlite3* db = nullptr;
    if (JournalStatus opened = Open(path, /*create=*/true, db); !opened.ok()) {
        return opened;
    }
    auto sqlite = std::make_unique<SqliteJournal>(db, std::move(hold));
    if (JournalStatus prepared = sqlite->Prepare(); !prepared.ok()) {
        return prepared;
    }
    journal = std::move(sqlite);
    return {};
}

JournalStatus OpenSqliteJournalForReading(const std::filesystem::path& path,
                                          std::unique_ptr<Journal>& journal) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return {JournalError::CannotOpen, Tr("no such journal")};
    }
    sqlite3* db = nullptr;
    if (JournalStatus opened = Open(path, /*create=*/false, db); !opened.ok()) {
        return opened;
    }
    journal = std::make_unique<SqliteJournal>(db, nullptr);
    return {};
}

JournalStatus MakeSqliteJournal(const std::filesystem::path& path, int version,
                                const std::function<bool(Attempt&)>& next) {
    sqlite3* db = nullptr;
    if (JournalStatus opened = Open(path, /*create=*/true, db); !opened.ok()) {
        return opened;
    }
    std::vector<const AttemptColumn*> columns;
    for (const AttemptColumn* column : AttemptColumns(JournalKind::Sqlite, ColumnSet::Stored)) {
        if (column->sqlite.since <= version) {
            columns.push_back(column);
        }
    }
    const std::string create = CreateAttemptsTable(JournalKind::Sqlite, kTable, version);
    const std::string insertText = InsertAttempt(JournalKind::Sqlite, kTable, columns);
    std::string statements = version >= kIndexSince ? std::string(kLargePages) + ";" : "";
    statements += "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;" + create + "; BEGIN";
    Statement insert;
    bool ok = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db, insertText.c_str(), -1, &insert.handle, nullptr) == SQLITE_OK;
    Attempt attempt;
    while (ok && next(attempt)) {
        BindAttempt(insert.handle, columns, attempt);
        ok =
            sqlite3_step(insert.handle) == SQLITE_DONE && sqlite3_reset(insert.handle) == SQLITE_OK;
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK &&
         (version < kIndexSince ||
          sqlite3_exec(db, kCreateIndex, nullptr, nullptr, nullptr) == SQLITE_OK);
    JournalStatus status;
    if (!ok) {
        status = {JournalError::Failed,
                  Format(Tr("cannot make the journal: %s"), sqlite3_errmsg(db))};
    }
    sqlite3_finalize(insert.handle);
    insert.handle = nullptr;
    sqlite3_close(db);
    return status;
}

}  // namespace telikon::station
