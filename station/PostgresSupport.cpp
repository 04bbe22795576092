#include "PostgresSupport.h"

#include <algorithm>
#include <array>
#include <span>

#include "JournalLocation.h"

namespace telikon::station::postgres {

namespace {

// Kept in telikon_journal: a station finding a lower one upgrades the tables in place, in the
// same transaction that records the new version; one finding a higher one is refused.
constexpr int kSchemaVersion = 2;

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

// Version 2: stations share the work. The batch the floor works on (its template and table),
// the stations at work with their leases, and one row per unit of the batch with its claim.
// Times are milliseconds since 1970 by the stations' clocks, checked against the server's at
// start. An attempt may carry a key that makes a second writing of it do nothing.
constexpr const char* kTablesOfVersion2[] = {
    "ALTER TABLE telikon_attempts ADD COLUMN IF NOT EXISTS attempt_key text UNIQUE",
    ("CREATE TABLE IF NOT EXISTS telikon_batch ("
     " id integer PRIMARY KEY CHECK (id = 1),"
     " template_fingerprint text NOT NULL, table_fingerprint text NOT NULL)"),
    ("CREATE TABLE IF NOT EXISTS telikon_stations ("
     " name text PRIMARY KEY, lease_until bigint NOT NULL)"),
    ("CREATE TABLE IF NOT EXISTS telikon_units ("
     " unit text PRIMARY KEY, turn bigint NOT NULL,"
     " state smallint NOT NULL DEFAULT 0,"  // 0 to program, 1 programmed, 2 failed for good
     " failures integer NOT NULL DEFAULT 0,"
     " station text, lease_until bigint)"),
    "CREATE INDEX IF NOT EXISTS telikon_units_to_program ON telikon_units (turn) WHERE state = 0",
};

// The statements that bring the tables from each version to the next: the first entry makes
// version 1 on an empty database. A later version appends its own.
constexpr std::array<std::span<const char* const>, kSchemaVersion> kUpgrades{kTablesOfVersion1,
                                                                             kTablesOfVersion2};

constexpr const char* kInsufficientPrivilege = "42501";

bool Run(PGconn* connection, const char* statement) {
    return Result(PQexec(connection, statement)).ok();
}

// The version the database's journal has; 0 when it has none.
JournalStatus FoundVersion(PGconn* connection, int& version) {
    version = 0;
    const Result select(PQexec(connection,
                               "SELECT to_regclass('telikon_journal') IS NOT NULL, "
                               "to_regclass('telikon_attempts') IS NOT NULL"));
    if (!select.ok()) {
        return Failure(connection, JournalError::CannotOpen, "cannot read the journal");
    }
    if (select.Text(0) != "t") {
        // Attempts without a version are not ours: refused rather than written into.
        return select.Text(1) == "t" ? JournalStatus{JournalError::CannotOpen,
                                                     "telikon_attempts is not a station "
                                                     "journal's table (no telikon_journal)"}
                                     : JournalStatus{};
    }
    const Result stored(PQexec(connection, "SELECT max(version) FROM telikon_journal"));
    if (!stored.ok()) {
        return Failure(connection, JournalError::CannotOpen, "cannot read the journal");
    }
    version = stored.IsNull(0) ? 0 : std::stoi(std::string(stored.Text(0)));
    return {};
}

JournalStatus CheckKnown(int version) {
    if (version > kSchemaVersion) {
        return {JournalError::CannotOpen,
                "the journal was written by a later version of telikon (tables of version " +
                    std::to_string(version) + ", this one knows " + std::to_string(kSchemaVersion) +
                    ")"};
    }
    return {};
}

// Inside the transaction PrepareTables began.
JournalStatus PrepareInTransaction(PGconn* connection) {
    if (!Run(connection, kSchemaLock)) {
        return Failure(connection, JournalError::CannotOpen, "cannot prepare the journal");
    }
    int version = 0;
    if (JournalStatus found = FoundVersion(connection, version); !found.ok()) {
        return found;
    }
    if (JournalStatus known = CheckKnown(version); !known.ok() || version == kSchemaVersion) {
        // Tables made beforehand, by a role with more rights, need none of ours.
        return known;
    }
    for (int step = version; step < kSchemaVersion; ++step) {
        for (const char* statement : kUpgrades[static_cast<std::size_t>(step)]) {
            const Result result(PQexec(connection, statement));
            if (result.status() == PGRES_COMMAND_OK) {
                continue;
            }
            const char* state = PQresultErrorField(result.handle, PG_DIAG_SQLSTATE);
            if (state != nullptr && std::string_view(state) == kInsufficientPrivilege) {
                return {JournalError::CannotOpen,
                        "no right to create the journal's tables in this database (" +
                            FirstLine(PQerrorMessage(connection)) + ")"};
            }
            return Failure(connection, JournalError::CannotOpen, "cannot create the journal");
        }
    }
    const std::string record =
        "DELETE FROM telikon_journal; INSERT INTO telikon_journal (version) VALUES (" +
        std::to_string(kSchemaVersion) + ")";
    if (!Run(connection, record.c_str())) {
        return Failure(connection, JournalError::CannotOpen, "cannot create the journal");
    }
    return {};
}

}  // namespace

const char* const kInsertAttempt =
    "INSERT INTO telikon_attempts (attempt_key, station, unit, port, device, by_id, "
    "adapter_serial, version, checksum, started_at, finished_at, outcome, message, image) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) "
    "ON CONFLICT (attempt_key) DO NOTHING";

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
    // ends the start in seconds rather than minutes, and a connection that died without a word
    // (a pulled cable) fails its statement in about ten seconds rather than hanging.
    const char* const keys[] = {"connect_timeout",
                                "keepalives_idle",
                                "keepalives_interval",
                                "keepalives_count",
                                "tcp_user_timeout",
                                "application_name",
                                "dbname",
                                nullptr};
    const char* const values[] = {"10",        "5",    "2", "3", "10000", "telikon station",
                                  uri.c_str(), nullptr};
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
    SilenceNotices(connection);
    return {};
}

void SilenceNotices(PGconn* connection) {
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
}

JournalStatus Failure(PGconn* connection, JournalError error, const std::string& what) {
    return {error, what + ": " + FirstLine(PQerrorMessage(connection))};
}

JournalStatus PrepareTables(PGconn* connection) {
    if (!Run(connection, "BEGIN")) {
        return Failure(connection, JournalError::CannotOpen, "cannot prepare the journal");
    }
    JournalStatus status = PrepareInTransaction(connection);
    if (status.ok() && !Run(connection, "COMMIT")) {
        status = Failure(connection, JournalError::CannotOpen, "cannot prepare the journal");
    }
    if (!status.ok()) {
        Run(connection, "ROLLBACK");
    }
    return status;
}

JournalStatus CheckTablesForReading(PGconn* connection) {
    int version = 0;
    if (JournalStatus found = FoundVersion(connection, version); !found.ok()) {
        return found;
    }
    if (version == 0) {
        return {JournalError::CannotOpen, "no station journal in this database"};
    }
    return CheckKnown(version);
}

AttemptParameters::AttemptParameters(const std::string& key, const std::string& station,
                                     const Attempt& attempt)
    : outcome(UnitOutcomeName(attempt.outcome)) {
    const std::string* const texts[] = {&key,
                                        &station,
                                        &attempt.unit,
                                        &attempt.port,
                                        &attempt.device,
                                        &attempt.byId,
                                        &attempt.adapterSerial,
                                        &attempt.version,
                                        &attempt.checksum,
                                        &attempt.startedAt,
                                        &attempt.finishedAt,
                                        &outcome,
                                        &attempt.message};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        // No key, no by_id and no adapter serial are nulls: a key is unique only when given.
        const bool optional = i == 0 || i == 5 || i == 6;
        values[i] = optional && texts[i]->empty() ? nullptr : texts[i]->c_str();
        lengths[i] = static_cast<int>(texts[i]->size());
    }
    if (attempt.image) {
        values[13] = reinterpret_cast<const char*>(attempt.image->data());
        lengths[13] = static_cast<int>(attempt.image->size());
        formats[13] = 1;  // bytes as they are, no escaping
    }
}

JournalStatus InsertAttempt(PGconn* connection, const std::string& station, const Attempt& attempt,
                            const std::string& key) {
    const AttemptParameters parameters(key, station, attempt);
    // One statement outside a transaction: committed when it returns.
    const Result insert(PQexecParams(connection, kInsertAttempt, AttemptParameters::kCount, nullptr,
                                     parameters.values, parameters.lengths, parameters.formats, 0));
    if (!insert.ok()) {
        return Failure(connection, JournalError::Failed, "cannot record");
    }
    return {};
}

}  // namespace telikon::station::postgres
