/*
 * Keeps a station's record of programming attempts in an SQLite file. OpenForStation first takes
 * an exclusive flock on a separate lock file, then opens the database read-write, switches it to
 * write-ahead logging with full sync and creates the table. OpenForReading opens an existing file
 * read-only and takes no lock. Record inserts one row per Attempt, ReadAll reads every row back in
 * id order, and ProgrammedUnits filters what ReadAll returns. Record and ReadAll hold the same
 * mutex, so a Failure built from the connection's last error message belongs to the call that
 * failed.
 */
#include "Journal.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace telikon::station {

namespace {

// IF NOT EXISTS lets a station reopen a journal that already has rows and keep them. Only by_id,
// adapter_serial, version, checksum and message may be NULL.
constexpr const char* kCreate =
    "CREATE TABLE IF NOT EXISTS attempts ("
    " id INTEGER PRIMARY KEY,"
    " unit TEXT NOT NULL, port TEXT NOT NULL, device TEXT NOT NULL, by_id TEXT,"
    " adapter_serial TEXT, version TEXT, checksum TEXT,"
    " started_at TEXT NOT NULL, finished_at TEXT NOT NULL, outcome TEXT NOT NULL, message TEXT)";

// The order must match the fields of Attempt, the insert's column list in Record and the Text
// indices 0..10 in ReadAll. A new column means changing all four together.
constexpr std::array<const char*, 11> kColumns{
    "unit",     "port",       "device",      "by_id",   "adapter_serial", "version",
    "checksum", "started_at", "finished_at", "outcome", "message"};

// A NULL column, as Record stores for an empty by_id or adapter serial, reads back as an empty
// string, so those fields come back as they were written.
std::string Text(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

// Closes the statement whatever way the function it serves ends.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    // Finalizing a null handle does nothing in SQLite, so a function may return before its prepare
    // succeeded.
    ~Statement() { sqlite3_finalize(handle); }
};

JournalStatus Open(const std::filesystem::path& path, bool create, sqlite3*& db) {
    // FULLMUTEX serializes use of the connection across threads. A read-only open never creates a
    // file.
    const int flags = create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX
                             : SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a connection even when it fails, and its message must be
        // read before that connection is closed. No connection at all means it could not allocate
        // one.
        const std::string reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        db = nullptr;
        return {JournalError::CannotOpen, reason};
    }
    // Waits up to 5 seconds for another connection's lock, for example a reader against the
    // station's writes, instead of failing with busy at once.
    sqlite3_busy_timeout(db, 5000);
    return {};
}

}  // namespace

std::string UtcNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

Journal::~Journal() {
    sqlite3_close(db_);
    if (lockFd_ >= 0) {
        ::close(lockFd_);  // releases the station's hold
    }
}

JournalStatus Journal::OpenForStation(const std::filesystem::path& path,
                                      std::unique_ptr<Journal>& journal) {
    // The hold: a lock on a file of its own beside the journal, which the system releases when
    // the station ends in any way, a crash included. SQLite's own locks guard single writes, not
    // a whole run.
    std::filesystem::path lockPath = path;
    // For example, "run.db" gives the lock file "run.db.station-lock".
    lockPath += ".station-lock";
    // O_NOFOLLOW refuses a symbolic link in the lock file's place. O_CLOEXEC keeps child processes
    // from inheriting the descriptor, and with it the hold.
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lockFd < 0) {
        return {JournalError::CannotOpen, lockPath.string() + ": cannot be created"};
    }
    // LOCK_NB makes a lock already held elsewhere fail at once, which is reported as InUse.
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        return {JournalError::InUse, "another station is using this journal now"};
    }
    sqlite3* db = nullptr;
    if (JournalStatus opened = Open(path, /*create=*/true, db); !opened.ok()) {
        ::close(lockFd);
        return opened;
    }
    // From here the Journal owns both the connection and the lock descriptor, so each later
    // failure releases them by resetting it.
    journal.reset(new Journal(db, lockFd));
    for (const char* statement : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kCreate}) {
        if (sqlite3_exec(db, statement, nullptr, nullptr, nullptr) != SQLITE_OK) {
            JournalStatus failed = journal->Failure("not a station journal");
            // The Failed code is replaced by CannotOpen, because the file never became a usable
            // journal.
            failed = {JournalError::CannotOpen, failed.reason()};
            // Closes the database and the lock file, so the hold is released before returning.
            journal.reset();
            return failed;
        }
    }
    return {};
}

JournalStatus Journal::OpenForReading(const std::filesystem::path& path,
                                      std::unique_ptr<Journal>& journal) {
    std::error_code error;
    // The error_code overload reports a failed status check as "not a regular file" instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        return {JournalError::CannotOpen, "no such journal"};
    }
    sqlite3* db = nullptr;
    if (JournalStatus opened = Open(path, /*create=*/false, db); !opened.ok()) {
        return opened;
    }
    // -1 marks that there is no lock, so the destructor closes nothing.
    journal.reset(new Journal(db, -1));
    return {};
}

JournalStatus Journal::Failure(const std::string& what) {
    // sqlite3_errmsg describes the most recent failed call on db_. This must run right after that
    // call, under the mutex.
    return {JournalError::Failed, what + ": " + sqlite3_errmsg(db_)};
}

JournalStatus Journal::Record(const Attempt& attempt) {
    // Held from prepare to step, so no other thread's statement replaces the error message that
    // Failure reads.
    std::lock_guard lock(mutex_);
    Statement insert;
    if (sqlite3_prepare_v2(db_,
                           "INSERT INTO attempts (unit, port, device, by_id, adapter_serial, "
                           "version, checksum, started_at, finished_at, outcome, message) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert.handle, nullptr) != SQLITE_OK) {
        return Failure("cannot record");
    }
    // Index i binds parameter i + 1, so this order must match the column list in the insert.
    const std::array<const std::string*, 11> values{
        &attempt.unit,          &attempt.port,    &attempt.device,   &attempt.byId,
        &attempt.adapterSerial, &attempt.version, &attempt.checksum, &attempt.startedAt,
        &attempt.finishedAt,    &attempt.outcome, &attempt.message};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string& value = *values[i];
        const bool optional = i == 3 || i == 4;  // by_id and the adapter's serial
        if (optional && value.empty()) {
            sqlite3_bind_null(insert.handle, static_cast<int>(i) + 1);
        } else {
            // SQLITE_TRANSIENT makes SQLite copy the text when it is bound.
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

// Appends to whatever the vector already holds. If it fails partway, the rows read so far stay in
// it.
JournalStatus Journal::ReadAll(std::vector<Attempt>& attempts) {
    std::lock_guard lock(mutex_);
    Statement select;
    // Builds "SELECT unit, port, ..., message FROM attempts ORDER BY id" from kColumns.
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        sql += (i == 0 ? "" : ", ") + std::string(kColumns[i]);
    }
    sql += " FROM attempts ORDER BY id";
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &select.handle, nullptr) != SQLITE_OK) {
        // Preparing fails when the file is SQLite but has no attempts table.
        return Failure("not a station journal");
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(select.handle)) == SQLITE_ROW) {
        attempts.push_back({Text(select.handle, 0), Text(select.handle, 1), Text(select.handle, 2),
                            Text(select.handle, 3), Text(select.handle, 4), Text(select.handle, 5),
                            Text(select.handle, 6), Text(select.handle, 7), Text(select.handle, 8),
                            Text(select.handle, 9), Text(select.handle, 10)});
    }
    // The loop stops on any result other than a row, and only SQLITE_DONE means every row was
    // read.
    return step == SQLITE_DONE ? JournalStatus{} : Failure("cannot read");
}

JournalStatus Journal::ProgrammedUnits(std::set<std::string>& units) {
    std::vector<Attempt> attempts;
    if (JournalStatus read = ReadAll(attempts); !read.ok()) {
        return read;
    }
    for (const Attempt& attempt : attempts) {
        // An exact match on the outcome. A unit counts if any one of its attempts was programmed,
        // whatever its other attempts show, and the set keeps each unit once.
        if (attempt.outcome == "programmed") {
            units.insert(attempt.unit);
        }
    }
    return {};
}

}  // namespace telikon::station
