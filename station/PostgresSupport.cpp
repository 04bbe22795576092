#include "PostgresSupport.h"

#include <algorithm>
#include <span>

#include "AttemptSchema.h"
#include "JournalLocation.h"
#include "Texts.h"

namespace telikon::station::postgres {

namespace {

// Stations started together on an empty database queue on this lock to make the tables: the
// first makes them, the others find them made. Any number of our own, the same in every version.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(7425307612894114)";

constexpr std::string_view kAttempts = "telikon_attempts";

// Besides the attempts' own columns (AttemptSchema.h), which each version's step makes first.
constexpr const char* kTablesOfVersion1[] = {
    "CREATE TABLE IF NOT EXISTS telikon_journal (version integer NOT NULL)",
    // What a resuming station and a saved image look for; units in byte order, as listed.
    ("CREATE INDEX IF NOT EXISTS telikon_attempts_by_outcome"
     " ON telikon_attempts (outcome, unit COLLATE \"C\")"),
};

// Version 2: stations share the work. The batch the floor works on (its template and table),
// the stations at work with their leases, and one row per unit of the batch with its claim.
// Times are milliseconds since 1970 by the stations' clocks, checked against the server's at
// start. An attempt may carry a key that makes a second writing of it do nothing.
constexpr const char* kTablesOfVersion2[] = {
    ("CREATE TABLE IF NOT EXISTS telikon_batch ("
     " id integer PRIMARY KEY CHECK (id = 1),"
     " template_fingerprint text NOT NULL, table_fingerprint text NOT NULL)"),
    ("CREATE TABLE IF NOT EXISTS telikon_stations ("
     " name text PRIMARY KEY, lease_until bigint NOT NULL)"),
    ("CREATE TABLE IF NOT EXISTS telikon_units ("
     " unit text PRIMARY KEY, turn bigint NOT NULL,"
     " state smallint NOT NULL DEFAULT {waiting},"
     " failures integer NOT NULL DEFAULT 0,"
     " station text, lease_until bigint)"),
    ("CREATE INDEX IF NOT EXISTS telikon_units_to_program ON telikon_units (turn)"
     " WHERE state = {waiting}"),
};

// Version 3: each station's tally of the batch, counted by the statement that records each
// attempt, so that a station shows the others without counting the attempts every second; and
// the units claimed, few among the batch's, found without reading the batch through.
constexpr const char* kTablesOfVersion3[] = {
    ("CREATE TABLE IF NOT EXISTS telikon_tallies ("
     " station text PRIMARY KEY,"
     " programmed bigint NOT NULL DEFAULT 0, failed bigint NOT NULL DEFAULT 0)"),
    ("CREATE INDEX IF NOT EXISTS telikon_units_claimed ON telikon_units (station)"
     " WHERE station IS NOT NULL"),
};

// Version 4: the batch's units still to program, counted under the batch's row by every
// statement that changes them. Statements that record at the same moment queue on the row, so
// that the one that records the batch's last unit knows it, which counting the units table in
// each statement's own snapshot does not tell.
constexpr const char* kTablesOfVersion4[] = {
    "ALTER TABLE telikon_batch ADD COLUMN IF NOT EXISTS units_waiting bigint",
};

// The tables' own statements of each version, after its attempts' columns: the first entry
// makes version 1 on an empty database. A later version appends its own, {} where it only adds
// columns to the attempts.
constexpr std::span<const char* const> kUpgrades[] = {kTablesOfVersion1, kTablesOfVersion2,
                                                      kTablesOfVersion3, kTablesOfVersion4};

// Kept in telikon_journal: a station finding a lower one upgrades the tables in place, in the
// same transaction that records the new version; one finding a higher one is refused.
constexpr int kSchemaVersion = static_cast<int>(std::size(kUpgrades));
static_assert(LatestAttemptsVersion(JournalKind::Postgres) <= kSchemaVersion,
              "a column of a version that has no upgrade step");

// What brings the tables from `version` - 1 to `version`.
std::vector<std::string> UpgradeTo(int version) {
    std::vector<std::string> statements;
    if (version == 1) {
        statements.push_back(CreateAttemptsTable(JournalKind::Postgres, kAttempts, 1));
    }
    for (const AttemptColumn& column : kAttemptColumns) {
        if (version > 1 && column.postgres.since == version) {
            statements.push_back(AddAttemptColumn(JournalKind::Postgres, kAttempts, column));
        }
    }
    for (const char* statement : kUpgrades[static_cast<std::size_t>(version) - 1]) {
        statements.push_back(Spelled(statement));
    }
    return statements;
}

// Each state's name, as statements spell it between braces.
constexpr std::pair<UnitState, std::string_view> kUnitStates[] = {
    {UnitState::Waiting, "waiting"},
    {UnitState::Programmed, "programmed"},
    {UnitState::Failed, "failed"},
};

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
        return Failure(connection, JournalError::CannotOpen, Tr("cannot read the journal"));
    }
    if (select.Text(0) != "t") {
        // Attempts without a version are not ours: refused rather than written into.
        return select.Text(1) == "t" ? JournalStatus{JournalError::CannotOpen,
                                                     Tr("telikon_attempts is not a station "
                                                        "journal's table (no telikon_journal)")}
                                     : JournalStatus{};
    }
    const Result stored(PQexec(connection, "SELECT max(version) FROM telikon_journal"));
    if (!stored.ok()) {
        return Failure(connection, JournalError::CannotOpen, Tr("cannot read the journal"));
    }
    version = stored.IsNull(0) ? 0 : std::stoi(std::string(stored.Text(0)));
    return {};
}

JournalStatus CheckKnown(int version) {
    if (version > kSchemaVersion) {
        return {JournalError::CannotOpen,
                Format(Tr("the journal was written by a later version of telikon (tables of "
                          "version %s, this one knows %s)"),
                       version, kSchemaVersion)};
    }
    return {};
}

// Inside the transaction PrepareTables began.
JournalStatus PrepareInTransaction(PGconn* connection) {
    if (!Run(connection, kSchemaLock)) {
        return Failure(connection, JournalError::CannotOpen, Tr("cannot prepare the journal"));
    }
    int version = 0;
    if (JournalStatus found = FoundVersion(connection, version); !found.ok()) {
        return found;
    }
    if (JournalStatus known = CheckKnown(version); !known.ok() || version == kSchemaVersion) {
        // Tables made beforehand, by a role with more rights, need none of ours.
        return known;
    }
    for (int step = version + 1; step <= kSchemaVersion; ++step) {
        for (const std::string& statement : UpgradeTo(step)) {
            const Result result(PQexec(connection, statement.c_str()));
            if (result.status() == PGRES_COMMAND_OK) {
                continue;
            }
            const char* state = PQresultErrorField(result.handle, PG_DIAG_SQLSTATE);
            if (state != nullptr && std::string_view(state) == kInsufficientPrivilege) {
                return {JournalError::CannotOpen,
                        Format(Tr("no right to create the journal's tables in this database (%s)"),
                               FirstLine(PQerrorMessage(connection)))};
            }
            return Failure(connection, JournalError::CannotOpen, Tr("cannot create the journal"));
        }
    }
    const std::string record =
        "DELETE FROM telikon_journal; INSERT INTO telikon_journal (version) VALUES (" +
        std::to_string(kSchemaVersion) + ")";
    if (!Run(connection, record.c_str())) {
        return Failure(connection, JournalError::CannotOpen, Tr("cannot create the journal"));
    }
    return {};
}

}  // namespace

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
    return line.empty() ? Tr("no reason given") : line;
}

JournalStatus Connect(const std::string& uri, PGconn*& connection,
                      const std::optional<std::string>& password) {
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
        return {JournalError::CannotOpen, Format(Tr("not a valid PostgreSQL URI: %s"), reason)};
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
                                password ? "password" : nullptr,
                                nullptr};
    const char* const given = password ? password->c_str() : nullptr;
    const char* const values[] = {"10",        "5",   "2",    "3", "10000", "telikon station",
                                  uri.c_str(), given, nullptr};
    connection = PQconnectdbParams(keys, values, /*expand_dbname=*/1);
    if (connection == nullptr) {
        return {JournalError::CannotOpen, Format(Tr("cannot connect: %s"), Tr("out of memory"))};
    }
    if (PQstatus(connection) != CONNECTION_OK) {
        std::string reason = FirstLine(PQerrorMessage(connection));
        // OpenSSL's words alone leave the administrator guessing which side to mend.
        if (reason.ends_with("certificate verify failed")) {
            reason = Format(Tr("%s (the server's certificate is not signed by an authority in the "
                               "station's sslrootcert, or is out of date)"),
                            reason);
        }
        // libpq knows, in any language, that it had no password to give; a refused one only the
        // server's words tell.
        const bool passwordRefused =
            PQconnectionNeedsPassword(connection) != 0 ||
            reason.find("password authentication failed for user") != std::string::npos;
        PQfinish(connection);
        connection = nullptr;
        return {passwordRefused ? JournalError::PasswordRefused : JournalError::CannotOpen,
                Format(Tr("cannot connect: %s"), reason)};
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
        return Failure(connection, JournalError::CannotOpen, Tr("cannot prepare the journal"));
    }
    JournalStatus status = PrepareInTransaction(connection);
    if (status.ok() && !Run(connection, "COMMIT")) {
        status = Failure(connection, JournalError::CannotOpen, Tr("cannot prepare the journal"));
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
        return {JournalError::CannotOpen, Tr("no station journal in this database")};
    }
    return CheckKnown(version);
}

std::string Spelled(std::string_view sql,
                    std::initializer_list<std::pair<std::string_view, std::string>> names) {
    std::vector<std::pair<std::string, std::string>> replacements;
    for (const auto& [state, name] : kUnitStates) {
        replacements.emplace_back("{" + std::string(name) + "}",
                                  std::to_string(static_cast<int>(state)));
    }
    for (const auto& [name, text] : names) {
        replacements.emplace_back("{" + std::string(name) + "}", text);
    }
    std::string spelled(sql);
    for (const auto& [name, text] : replacements) {
        for (std::size_t at = spelled.find(name); at != std::string::npos;
             at = spelled.find(name, at + text.size())) {
            spelled.replace(at, name.size(), text);
        }
    }
    return spelled;
}

AttemptParameters::AttemptParameters(const Attempt& attempt, const std::string& key) {
    for (const AttemptColumn* column : AttemptColumns(JournalKind::Postgres, ColumnSet::Stored)) {
        Parameter parameter;
        if (column->value == AttemptValue::Image) {
            parameter.null = !attempt.image;
            parameter.binary = true;
            if (attempt.image) {
                parameter.value.assign(attempt.image->begin(), attempt.image->end());
            }
        } else {
            parameter.value = column->value == AttemptValue::Key
                                  ? key
                                  : std::string(ColumnText(*column, attempt));
            parameter.null = column->nullWhenEmpty && parameter.value.empty();
        }
        parameters_.push_back(std::move(parameter));
    }
}

void AttemptParameters::Add(std::string text) {
    parameters_.push_back({std::move(text)});
}

Result AttemptParameters::Execute(PGconn* connection, const std::string& statement) const {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Parameter& parameter : parameters_) {
        values.push_back(parameter.null ? nullptr : parameter.value.c_str());
        lengths.push_back(static_cast<int>(parameter.value.size()));
        formats.push_back(parameter.binary ? 1 : 0);
    }
    return Result(PQexecParams(connection, statement.c_str(), static_cast<int>(values.size()),
                               nullptr, values.data(), lengths.data(), formats.data(), 0));
}

const std::string& InsertAttemptStatement() {
    static const std::string statement = InsertAttempt(JournalKind::Postgres, kAttempts);
    return statement;
}

std::string AttemptParameter(std::string_view column) {
    const std::vector<const AttemptColumn*> columns =
        AttemptColumns(JournalKind::Postgres, ColumnSet::Stored);
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](const AttemptColumn* c) { return c->name == column; });
    return "$" + std::to_string(found - columns.begin() + 1);
}

std::string ParameterAfterAttempt(int k) {
    return "$" + std::to_string(AttemptColumns(JournalKind::Postgres, ColumnSet::Stored).size() +
                                static_cast<std::size_t>(k));
}

JournalStatus RecordAttempt(PGconn* connection, const Attempt& attempt) {
    // One statement outside a transaction: committed when it returns.
    if (!AttemptParameters(attempt, {}).Execute(connection, InsertAttemptStatement()).ok()) {
        return Failure(connection, JournalError::Failed, Tr("cannot record"));
    }
    return {};
}

}  // namespace telikon::station::postgres
