#include "PostgresJournal.h"

#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <string_view>

#include "JournalLocation.h"

namespace telikon::station {

namespace {

// Kept in telikon_journal: a station finding a lower one upgrades the tables in place, in the
// same transaction that records the new version; one finding a higher one is refused.
constexpr int kSchemaVersion = 1;

// Stations started together on an empty database queue on this lock to make the tables: the
// first makes them, the others find them made. Any number of our own, the same in every version.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7425307612894114)";

constexpr const char* kTablesOfVersion1[] = {
    "CREATE TABLE IF NOT EXISTS telikon_journal (version integer NOT NULL)",
    ("CREATE TABLE IF NOT EXISTS telikon_attempts ("
     " id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
     " station text NOT NULL,"
     " unit text NOT NULL, port text NOT NULL, device text NOT NULL, by_id text,"
     " adapter_serial text, version text, checksum text,"
     " started_at text NOT NULL, finished_at text NOT NULL, outcome text NOT NULL, message text,"
     " image bytea)"),
    // What a resuming station and a saved image look for; units in byte order, as listed.
    ("CREATE INDEX IF NOT EXISTS telikon_attempts_by_outcome"
     " ON telikon_attempts (outcome, unit COLLATE \"C\")"),
};

// The statements that bring the tables from each version to the next: the first entry makes
// version 1 on an empty database. A later version appends its own.
constexpr std::array<std::span<const char* const>, kSchemaVersion> kUpgrades{kTablesOfVersion1};

constexpr const char* kColumns =
    "unit, port, device, by_id, adapter_serial, version, checksum, started_at, finished_at, "
    "outcome, message, station";
constexpr int kOutcomeColumn = 9;
constexpr int kMessageColumn = 10;
constexpr int kStationColumn = 11;
constexpr int kImageColumn = 12;  // after kColumns, where a query reads it

constexpr const char* kInsufficientPrivilege = "42501";

// libpq's messages end in a line break and may run to several lines ("DETAIL: …"); the first
// says what happened. Its double spaces after "FATAL:" are made single.
std::string FirstLine(const char* message) {
    std::string_view text = message != nullptr ? message : "";
    text = text.substr(0, text.find('\n'));
    std::string line;
    for (const char c : text) {
        if (!(c == ' ' && !line.empty() && line.back() == ' ')) {
            line += c;
        }
    }
    for (std::string_view prefix : {"ERROR: ", "FATAL: "}) {
        if (line.starts_with(prefix)) {
            line.erase(0, prefix.size());
        }
    }
    return line.empty() ? "no reason given" : line;
}

// Clears the result whatever way the function it serves ends.
struct Result {
    PGresult* handle = nullptr;
    explicit Result(PGresult* result) : handle(result) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { PQclear(handle); }
    ExecStatusType status() const { return PQresultStatus(handle); }
    std::string_view Text(int column) const {
        return {PQgetvalue(handle, 0, column),
                static_cast<std::size_t>(PQgetlength(handle, 0, column))};
    }
    bool IsNull(int column) const { return PQgetisnull(handle, 0, column) != 0; }
};

JournalStatus Connect(const std::string& uri, PGconn*& connection) {
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(uri.c_str(), &parseError);
    if (parsed == nullptr) {
        std::string reason = FirstLine(parseError);
        PQfreemem(parseError);
        // libpq quotes the URI, or the part it could not decode, password and all.
        if (const std::size_t quoted = reason.find(uri); quoted != std::string::npos) {
            reason.replace(quoted, uri.size(), ShownJournalLocation(uri));
        }
        if (reason.find("percent-encoded") != std::string::npos) {
            reason.erase(std::min(reason.find(": \""), reason.size()));
        }
        return {JournalError::CannotOpen, "not a valid PostgreSQL URI: " + reason};
    }
    PQconninfoFree(parsed);
    // The URI comes last, so what it says wins over these defaults: a server that never answers
    // ends the start in seconds rather than minutes.
    const char* const keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* const values[] = {"10", "telikon station", uri.c_str(), nullptr};
    connection = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
    if (connection == nullptr) {
        return {JournalError::CannotOpen, "cannot connect: out of memory"};
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        const std::string reason = FirstLine(PQerrorMessage(connection));
        PQfinish(connection);
        connection = nullptr;
        return {JournalError::CannotOpen, "cannot connect: " + reason};
    }
    // The server's notices ("relation already exists, skipping") are not for the operator, and
    // libpq would print them on standard error beside the tool's own lines.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    return {};
}

class PostgresJournal final : public Journal {
  public:
    PostgresJournal(PGconn* connection, std::string station)
        : connection_(connection), station_(std::move(station)) {}
    ~PostgresJournal() override { PQfinish(connection_); }

    // Makes the tables, or brings those of an earlier version up to this one.
    JournalStatus PrepareForStation() {
        if (!Run("BEGIN")) {
            return {JournalError::CannotOpen, Failure("cannot prepare the journal").reason()};
        }
        JournalStatus status = PrepareTables();
        if (status.ok() && !Run("COMMIT")) {
            status = {JournalError::CannotOpen, Failure("cannot prepare the journal").reason()};
        }
        if (!status.ok()) {
            Run("ROLLBACK");
        }
        return status;
    }

    // A reader never writes, a mistaken statement of ours included.
    JournalStatus PrepareForReading() {
        if (!Run("SET default_transaction_read_only = on")) {
            return {JournalError::CannotOpen, Failure("cannot read the journal").reason()};
        }
        int version = 0;
        if (JournalStatus found = FoundVersion(version); !found.ok()) {
            return found;
        }
        if (version == 0) {
            return {JournalError::CannotOpen, "no station journal in this database"};
        }
        return CheckKnown(version);
    }

    JournalStatus Record(const Attempt& attempt) override {
        std::lock_guard lock(mutex_);
        const std::string outcome(UnitOutcomeName(attempt.outcome));
        const std::array<const std::string*, 12> texts{
            &station_,          &attempt.unit,          &attempt.port,    &attempt.device,
            &attempt.byId,      &attempt.adapterSerial, &attempt.version, &attempt.checksum,
            &attempt.startedAt, &attempt.finishedAt,    &outcome,         &attempt.message};
        std::array<const char*, 13> values{};
        std::array<int, 13> lengths{};
        std::array<int, 13> formats{};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const bool optional = i == 4 || i == 5;  // by_id and the adapter's serial
            values[i] = optional && texts[i]->empty() ? nullptr : texts[i]->c_str();
            lengths[i] = static_cast<int>(texts[i]->size());
        }
        if (attempt.image) {
            values[12] = reinterpret_cast<const char*>(attempt.image->data());
            lengths[12] = static_cast<int>(attempt.image->size());
            formats[12] = 1;  // bytes as they are, no escaping
        }
        const Result insert(PQexecParams(
            connection_,
            "INSERT INTO telikon_attempts (station, unit, port, device, by_id, adapter_serial, "
            "version, checksum, started_at, finished_at, outcome, message, image) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13)",
            13, nullptr, values.data(), lengths.data(), formats.data(), 0));
        // One statement outside a transaction: committed when it returns.
        if (insert.status() != PGRES_COMMAND_OK) {
            return Failure("cannot record");
        }
        return {};
    }

    JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) override {
        std::lock_guard lock(mutex_);
        const std::string query =
            std::string("SELECT ") + kColumns + " FROM telikon_attempts ORDER BY id";
        // One attempt, its strings' buffers used again row after row.
        Attempt attempt;
        return Stream(query.c_str(), {}, [&](const Result& row, JournalStatus& status) {
            status = ReadAttempt(row, attempt);
            return status.ok() && visit(attempt);
        });
    }

    JournalStatus ProgrammedUnits(const std::function<void(const std::string&)>& visit) override {
        std::lock_guard lock(mutex_);
        std::string unit;
        const std::string programmed(UnitOutcomeName(UnitOutcome::Programmed));
        return Stream(
            "SELECT DISTINCT unit COLLATE \"C\" FROM telikon_attempts WHERE outcome = $1 "
            "ORDER BY 1",
            {programmed.c_str()}, [&](const Result& row, JournalStatus&) {
                unit = row.Text(0);
                visit(unit);
                return true;
            });
    }

    JournalStatus LastProgrammed(const std::string& unit, std::optional<Attempt>& found) override {
        std::lock_guard lock(mutex_);
        found.reset();
        const std::string programmed(UnitOutcomeName(UnitOutcome::Programmed));
        const char* const values[] = {programmed.c_str(), unit.c_str()};
        const std::string query = std::string("SELECT ") + kColumns +
                                  ", image FROM telikon_attempts WHERE outcome = $1 AND unit = $2"
                                  " ORDER BY id DESC LIMIT 1";
        const Result select(
            PQexecParams(connection_, query.c_str(), 2, nullptr, values, nullptr, nullptr, 1));
        if (select.status() != PGRES_TUPLES_OK) {
            return Failure("cannot read");
        }
        if (PQntuples(select.handle) == 0) {
            return {};
        }
        Attempt attempt;
        if (JournalStatus read = ReadAttempt(select, attempt); !read.ok()) {
            return read;
        }
        if (!select.IsNull(kImageColumn)) {
            const std::string_view blob = select.Text(kImageColumn);  // binary results: the bytes
            if (blob.size() != kImageSize) {
                return {JournalError::Failed, "the image kept for " + unit + " is damaged (" +
                                                  std::to_string(blob.size()) + " bytes)"};
            }
            ConfigImage image{};
            std::copy_n(reinterpret_cast<const std::uint8_t*>(blob.data()), kImageSize,
                        image.begin());
            attempt.image = image;
        }
        found = std::move(attempt);
        return {};
    }

  private:
    JournalStatus Failure(const std::string& what) {
        return {JournalError::Failed, what + ": " + FirstLine(PQerrorMessage(connection_))};
    }

    bool Run(const char* statement) {
        const Result result(PQexec(connection_, statement));
        return result.status() == PGRES_COMMAND_OK || result.status() == PGRES_TUPLES_OK;
    }

    // The version the database's journal has; 0 when it has none.
    JournalStatus FoundVersion(int& version) {
        version = 0;
        const Result select(PQexec(connection_,
                                   "SELECT to_regclass('telikon_journal') IS NOT NULL, "
                                   "to_regclass('telikon_attempts') IS NOT NULL"));
        if (select.status() != PGRES_TUPLES_OK) {
            return {JournalError::CannotOpen, Failure("cannot read the journal").reason()};
        }
        if (select.Text(0) != "t") {
            // Attempts without a version are not ours: refused rather than written into.
            return select.Text(1) == "t" ? JournalStatus{JournalError::CannotOpen,
                                                         "telikon_attempts is not a station "
                                                         "journal's table (no telikon_journal)"}
                                         : JournalStatus{};
        }
        const Result stored(PQexec(connection_, "SELECT max(version) FROM telikon_journal"));
        if (stored.status() != PGRES_TUPLES_OK) {
            return {JournalError::CannotOpen, Failure("cannot read the journal").reason()};
        }
        version = stored.IsNull(0) ? 0 : std::stoi(std::string(stored.Text(0)));
        return {};
    }

    static JournalStatus CheckKnown(int version) {
        if (version > kSchemaVersion) {
            return {JournalError::CannotOpen,
                    "the journal was written by a later version of telikon (tables of version " +
                        std::to_string(version) + ", this one knows " +
                        std::to_string(kSchemaVersion) + ")"};
        }
        return {};
    }

    // Inside the transaction PrepareForStation began.
    JournalStatus PrepareTables() {
        if (!Run(kSchemaLock)) {
            return {JournalError::CannotOpen, Failure("cannot prepare the journal").reason()};
        }
        int version = 0;
        if (JournalStatus found = FoundVersion(version); !found.ok()) {
            return found;
        }
        if (JournalStatus known = CheckKnown(version); !known.ok() || version == kSchemaVersion) {
            // Tables made beforehand, by a role with more rights, need none of ours.
            return known;
        }
        for (int step = version; step < kSchemaVersion; ++step) {
            for (const char* statement : kUpgrades[static_cast<std::size_t>(step)]) {
                const Result result(PQexec(connection_, statement));
                if (result.status() == PGRES_COMMAND_OK) {
                    continue;
                }
                const char* state = PQresultErrorField(result.handle, PG_DIAG_SQLSTATE);
                if (state != nullptr && std::string_view(state) == kInsufficientPrivilege) {
                    return {JournalError::CannotOpen,
                            "no right to create the journal's tables in this database (" +
                                FirstLine(PQerrorMessage(connection_)) + ")"};
                }
                return {JournalError::CannotOpen, Failure("cannot create the journal").reason()};
            }
        }
        const std::string record =
            "DELETE FROM telikon_journal; INSERT INTO telikon_journal "
            "(version) VALUES (" +
            std::to_string(kSchemaVersion) + ")";
        if (!Run(record.c_str())) {
            return {JournalError::CannotOpen, Failure("cannot create the journal").reason()};
        }
        return {};
    }

    // Runs `query` and hands `row` each row as it comes, one in memory at a time however long the
    // journal. `row` returns false to stop: the rest is cancelled on the server, not read.
    JournalStatus Stream(const char* query, const std::vector<const char*>& values,
                         const std::function<bool(const Result&, JournalStatus&)>& row) {
        if (PQsendQueryParams(connection_, query, static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0) == 0 ||
            PQsetSingleRowMode(connection_) == 0) {
            Drain();
            return Failure("cannot read");
        }
        JournalStatus status;
        bool stopped = false;
        while (PGresult* next = PQgetResult(connection_)) {
            const Result result(next);
            if (stopped) {
                continue;  // what came before the cancel reached the server, or its error
            }
            switch (result.status()) {
                case PGRES_SINGLE_TUPLE:
                    if (!row(result, status)) {
                        stopped = true;
                        Cancel();
                    }
                    break;
                case PGRES_TUPLES_OK:  // the end
                    break;
                default:
                    status = Failure("cannot read");
                    stopped = true;
                    break;
            }
        }
        return status;
    }

    void Cancel() {
        if (PGcancel* cancel = PQgetCancel(connection_)) {
            char error[256];
            PQcancel(cancel, error, sizeof error);  // a cancel that fails only costs the reading
            PQfreeCancel(cancel);
        }
    }

    void Drain() {
        while (PGresult* next = PQgetResult(connection_)) {
            PQclear(next);
        }
    }

    // The columns of kColumns into `attempt`, the image left as it is.
    static JournalStatus ReadAttempt(const Result& row, Attempt& attempt) {
        const std::string_view outcome = row.Text(kOutcomeColumn);
        const std::optional<UnitOutcome> known = ParseUnitOutcome(outcome);
        if (!known) {
            return {JournalError::Failed,
                    "an attempt with an unknown outcome: " + std::string(outcome)};
        }
        std::string* const texts[] = {
            &attempt.unit,     &attempt.port,          &attempt.device,
            &attempt.byId,     &attempt.adapterSerial, &attempt.version,
            &attempt.checksum, &attempt.startedAt,     &attempt.finishedAt};
        for (int i = 0; i < 9; ++i) {
            texts[i]->assign(row.Text(i));  // "" for a null
        }
        attempt.outcome = *known;
        attempt.message.assign(row.Text(kMessageColumn));
        attempt.station.assign(row.Text(kStationColumn));
        return {};
    }

    PGconn* connection_;
    std::string station_;
    std::mutex mutex_;
};

}  // namespace

JournalStatus OpenPostgresJournalForStation(const std::string& uri, const std::string& station,
                                            std::unique_ptr<Journal>& journal) {
    PGconn* connection = nullptr;
    if (JournalStatus connected = Connect(uri, connection); !connected.ok()) {
        return connected;
    }
    auto postgres = std::make_unique<PostgresJournal>(connection, station);
    if (JournalStatus prepared = postgres->PrepareForStation(); !prepared.ok()) {
        return prepared;
    }
    journal = std::move(postgres);
    return {};
}

JournalStatus OpenPostgresJournalForReading(const std::string& uri,
                                            std::unique_ptr<Journal>& journal) {
    PGconn* connection = nullptr;
    if (JournalStatus connected = Connect(uri, connection); !connected.ok()) {
        return connected;
    }
    auto postgres = std::make_unique<PostgresJournal>(connection, std::string());
    if (JournalStatus prepared = postgres->PrepareForReading(); !prepared.ok()) {
        return prepared;
    }
    journal = std::move(postgres);
    return {};
}

}  // namespace telikon::station
