#include "SqliteJournal.h"

#include <sqlite3.h>

#include <array>
#include <mutex>

#include "JournalHold.h"
#include "Utf8Path.h"

namespace telikon::station {

namespace {

constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS attempts ("
    " id INTEGER PRIMARY KEY,"
    " unit TEXT NOT NULL, port TEXT NOT NULL, device TEXT NOT NULL, by_id TEXT,"
    " adapter_serial TEXT, version TEXT, checksum TEXT,"
    " started_at TEXT NOT NULL, finished_at TEXT NOT NULL, outcome TEXT NOT NULL, message TEXT)";

constexpr const char* kSelectAll =
    "SELECT unit, port, device, by_id, adapter_serial, version, checksum, started_at, "
    "finished_at, outcome, message FROM attempts ORDER BY id";

std::string Text(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

// Closes the statement whatever way the function it serves ends.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

JournalStatus Open(const std::filesystem::path& path, bool create, sqlite3*& db) {
    const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX
                             : SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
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
        : db_(db), hold_(std::move(hold)) {}
    ~SqliteJournal() override { sqlite3_close(db_); }  // before the hold is let go

    JournalStatus Prepare() {
        for (const char* statement :
             {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kCreate}) {
            if (sqlite3_exec(db_, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
                return {JournalError::CannotOpen, Failure("not a station journal").reason()};
            }
        }
        return {};
    }

    JournalStatus Record(const Attempt& attempt) override {
        std::lock_guard lock(mutex_);
        Statement insert;
        if (sqlite3_prepare_v2(db_,
                               "INSERT INTO attempts (unit, port, device, by_id, adapter_serial, "
                               "version, checksum, started_at, finished_at, outcome, message) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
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
        // One statement, one transaction: committed when it returns.
        if (sqlite3_step(insert.handle) != SQLITE_DONE) {
            return Failure("cannot record");
        }
        return {};
    }

    JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) override {
        std::lock_guard lock(mutex_);
        Statement select;
        if (sqlite3_prepare_v2(db_, kSelectAll, -1, &select.handle, nullptr) != SQLITE_OK) {
            return Failure("not a station journal");
        }
        int step = SQLITE_ROW;
        while ((step = sqlite3_step(select.handle)) == SQLITE_ROW) {
            const std::string outcome = Text(select.handle, 9);
            const std::optional<UnitOutcome> known = ParseUnitOutcome(outcome);
            if (!known) {
                return {JournalError::Failed, "an attempt with an unknown outcome: " + outcome};
            }
            const Attempt attempt{Text(select.handle, 0), Text(select.handle, 1),
                                  Text(select.handle, 2), Text(select.handle, 3),
                                  Text(select.handle, 4), Text(select.handle, 5),
                                  Text(select.handle, 6), Text(select.handle, 7),
                                  Text(select.handle, 8), *known,
                                  Text(select.handle, 10)};
            if (!visit(attempt)) {
                return {};
            }
        }
        return step == SQLITE_DONE ? JournalStatus{} : Failure("cannot read");
    }

    JournalStatus ProgrammedUnits(std::set<std::string>& units) override {
        return ForEachAttempt([&units](const Attempt& attempt) {
            if (attempt.outcome == UnitOutcome::Programmed) {
                units.insert(attempt.unit);
            }
            return true;
        });
    }

  private:
    JournalStatus Failure(const std::string& what) {
        return {JournalError::Failed, what + ": " + sqlite3_errmsg(db_)};
    }

    sqlite3* db_;
    std::unique_ptr<JournalHold> hold_;
    std::mutex mutex_;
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
