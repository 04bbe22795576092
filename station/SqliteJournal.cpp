#include "SqliteJournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "JournalHold.h"
#include "Utf8Path.h"

namespace telikon::station {

namespace {

// The image came with a later version: a journal written before it is upgraded in place by the
// first station that opens it (see Upgrade), so the table below is what a new journal gets.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS attempts ("
    " id INTEGER PRIMARY KEY,"
    " unit TEXT NOT NULL, port TEXT NOT NULL, device TEXT NOT NULL, by_id TEXT,"
    " adapter_serial TEXT, version TEXT, checksum TEXT,"
    " started_at TEXT NOT NULL, finished_at TEXT NOT NULL, outcome TEXT NOT NULL, message TEXT,"
    " image BLOB)";
constexpr const char* kAddImage = "ALTER TABLE attempts ADD COLUMN image BLOB";
// What a resuming station and a saved image look for, without reading every attempt.
constexpr const char* kCreateIndex =
    "CREATE INDEX IF NOT EXISTS attempts_by_outcome ON attempts (outcome, unit)";

constexpr const char* kColumns =
    "unit, port, device, by_id, adapter_serial, version, checksum, started_at, finished_at, "
    "outcome, message";
constexpr int kImageColumn = 11;  // after kColumns, where a query reads it

std::string Text(sqlite3_stmt* statement, int column) {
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
    // The journal's own mutex serialises every use of the connection: SQLite's would only be
    // taken again for each value read.
    const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                             : SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(Utf8FromPath(path).c_str(), &db, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        return {JournalError::CannotOpen, reason};
    }
    sqlite3_busy_timeout(db, 5000);
    return {};
}

class SqliteJournal final : public Journal {
  public:
    SqliteJournal(sqlite3* db, std::unique_ptr<JournalHold> hold)
        : db_(db), hold_(std::move(hold)) {
        hasImage_ = HasImageColumn();
    }
    ~SqliteJournal() override { sqlite3_close(db_); }  // before the hold is let go

    JournalStatus Prepare() {
        // The page size counts only for a new journal. A row is mostly its image: large pages
        // make a listing's read of every row cheap, and one attempt's commit is still small.
        for (const char* statement :
             {"PRAGMA page_size=65536", "PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL"}) {
            if (sqlite3_exec(db_, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
                return {JournalError::CannotOpen, Failure("not a station journal").reason()};
            }
        }
        return Upgrade();
    }

    JournalStatus Record(const Attempt& attempt) override {
        std::lock_guard lock(mutex_);
        Statement insert;
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO attempts (unit, port, device, by_id, adapter_serial, "
                               "version, checksum, started_at, finished_at, outcome, message, "
                               "image) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)",
                               -1, &insert.handle, nullptr) != SQLITE_OK) {
            return Failure("cannot record");
        }
        const std::string outcome(UnitOutcomeName(attempt.outcome));
        const std::array<const std::string*, 11> values{
            &attempt.unit,          &attempt.port,    &attempt.device,   &attempt.byId,
            &attempt.adapterSerial, &attempt.version, &attempt.checksum, &attempt.startedAt,
            &attempt.finishedAt,    &outcome,         &attempt.message};
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::string& value = *values[i];
            const bool optional = i == 3 || i == 4;  // by_id and the adapter's serial
            if (optional && value.empty()) {
                sqlite3_bind_null(insert.handle, static_cast<int>(i) + 1);
            } else {
                sqlite3_bind_text(insert.handle, static_cast<int>(i) + 1, value.c_str(),
                                  static_cast<int>(value.size()), SQLITE_TRANSIENT);
            }
        }
        if (attempt.image) {
            sqlite3_bind_blob(insert.handle, kImageColumn + 1, attempt.image->data(),
                              static_cast<int>(attempt.image->size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(insert.handle, kImageColumn + 1);
        }
        // One statement, one transaction: committed when it returns.
        if (sqlite3_step(insert.handle) != SQLITE_DONE) {
            return Failure("cannot record");
        }
        return {};
    }

    JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) override {
        std::lock_guard lock(mutex_);
        Statement select;
        const std::string query = std::string("SELECT ") + kColumns + " FROM attempts ORDER BY id";
        if (sqlite3_prepare_v2(db_, query.c_str(), -1, &select.handle, nullptr) != SQLITE_OK) {
            return Failure("not a station journal");
        }
        // One attempt, its strings' buffers used again row after row.
        Attempt attempt;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(select.handle)) == SQLITE_ROW) {
            if (JournalStatus read = ReadAttempt(select.handle, attempt); !read.ok()) {
                return read;
            }
            if (!visit(attempt)) {
                return {};
            }
        }
        return step == SQLITE_DONE ? JournalStatus{} : Failure("cannot read");
    }

    JournalStatus ProgrammedUnits(const std::function<void(const std::string&)>& visit) override {
        std::lock_guard lock(mutex_);
        Statement select;
        if (sqlite3_prepare_v2(db_,
                               "SELECT DISTINCT unit FROM attempts WHERE outcome = ? ORDER BY unit",
                               -1, &select.handle, nullptr) != SQLITE_OK) {
            return Failure("not a station journal");
        }
        BindOutcome(select.handle, 1, UnitOutcome::Programmed);
        std::string unit;
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(select.handle)) == SQLITE_ROW) {
            unit = Text(select.handle, 0);
            visit(unit);
        }
        return step == SQLITE_DONE ? JournalStatus{} : Failure("cannot read");
    }

    JournalStatus LastProgrammed(const std::string& unit, std::optional<Attempt>& found) override {
        std::lock_guard lock(mutex_);
        found.reset();
        Statement select;
        // A journal read as it was written before images were kept has no column for them.
        const std::string query = std::string("SELECT ") + kColumns +
                                  (hasImage_ ? ", image" : ", NULL") +
                                  " FROM attempts WHERE outcome = ? AND unit = ?"
                                  " ORDER BY id DESC LIMIT 1";
        if (sqlite3_prepare_v2(db_, query.c_str(), -1, &select.handle, nullptr) != SQLITE_OK) {
            return Failure("not a station journal");
        }
        BindOutcome(select.handle, 1, UnitOutcome::Programmed);
        sqlite3_bind_text(select.handle, 2, unit.c_str(), static_cast<int>(unit.size()),
                          SQLITE_TRANSIENT);
        const int step = sqlite3_step(select.handle);
        if (step == SQLITE_DONE) {
            return {};
        }
        if (step != SQLITE_ROW) {
            return Failure("cannot read");
        }
        Attempt attempt;
        if (JournalStatus read = ReadAttempt(select.handle, attempt); !read.ok()) {
            return read;
        }
        if (sqlite3_column_type(select.handle, kImageColumn) != SQLITE_NULL) {
            const void* blob = sqlite3_column_blob(select.handle, kImageColumn);
            const int size = sqlite3_column_bytes(select.handle, kImageColumn);
            if (blob == nullptr || size != static_cast<int>(kImageSize)) {
                return {JournalError::Failed, "the image kept for " + unit + " is damaged (" +
                                                  std::to_string(size) + " bytes)"};
            }
            ConfigImage image{};
            std::copy_n(static_cast<const std::uint8_t*>(blob), kImageSize, image.begin());
            attempt.image = image;
        }
        found = std::move(attempt);
        return {};
    }

  private:
    JournalStatus Failure(const std::string& what) {
        return {JournalError::Failed, what + ": " + sqlite3_errmsg(db_)};
    }

    bool HasImageColumn() {
        Statement probe;
        return sqlite3_prepare_v2(db_, "SELECT image FROM attempts LIMIT 0", -1, &probe.handle,
                                  nullptr) == SQLITE_OK;
    }

    static void BindOutcome(sqlite3_stmt* statement, int index, UnitOutcome outcome) {
        const std::string_view name = UnitOutcomeName(outcome);
        sqlite3_bind_text(statement, index, name.data(), static_cast<int>(name.size()),
                          SQLITE_STATIC);
    }

    // The columns of kColumns into `attempt`, the image left as it is.
    static JournalStatus ReadAttempt(sqlite3_stmt* statement, Attempt& attempt) {
        const std::string outcome = Text(statement, 9);
        const std::optional<UnitOutcome> known = ParseUnitOutcome(outcome);
        if (!known) {
            return {JournalError::Failed, "an attempt with an unknown outcome: " + outcome};
        }
        std::string* const texts[] = {
            &attempt.unit,     &attempt.port,          &attempt.device,
            &attempt.byId,     &attempt.adapterSerial, &attempt.version,
            &attempt.checksum, &attempt.startedAt,     &attempt.finishedAt};
        for (int i = 0; i < 9; ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            if (text == nullptr) {
                texts[i]->clear();
            } else {
                texts[i]->assign(reinterpret_cast<const char*>(text),
                                 static_cast<std::size_t>(sqlite3_column_bytes(statement, i)));
            }
        }
        attempt.outcome = *known;
        attempt.message = Text(statement, 10);
        return {};
    }

    // Brings a journal of any earlier version to today's table, all in one transaction so that a
    // failure leaves it as it was: the image column, and the index. A new journal is made here.
    JournalStatus Upgrade() {
        if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            return {JournalError::CannotOpen, Failure("not a station journal").reason()};
        }
        JournalStatus status;
        if (sqlite3_exec(db_, kCreate, nullptr, nullptr, nullptr) != SQLITE_OK) {
            status = {JournalError::CannotOpen, Failure("not a station journal").reason()};
        } else if (!HasImageColumn() &&
                   sqlite3_exec(db_, kAddImage, nullptr, nullptr, nullptr) != SQLITE_OK) {
            status = Failure("cannot upgrade the journal");
        } else if (sqlite3_exec(db_, kCreateIndex, nullptr, nullptr, nullptr) != SQLITE_OK) {
            status = Failure("cannot upgrade the journal");
        } else if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            status = Failure("cannot upgrade the journal");
        } else {
            hasImage_ = true;
            return {};
        }
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return status;
    }

    sqlite3* db_;
    std::unique_ptr<JournalHold> hold_;
    std::mutex mutex_;
    bool hasImage_ = false;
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
        return {JournalError::CannotOpen, "no such journal"};
    }
    sqlite3* db = nullptr;
    if (JournalStatus opened = Open(path, /*create=*/false, db); !opened.ok()) {
        return opened;
    }
    journal = std::make_unique<SqliteJournal>(db, nullptr);
    return {};
}

}  // namespace telikon::station
