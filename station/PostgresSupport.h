#pragma once

// What the PostgreSQL journal and the shared floor both need of libpq: the connection, its
// messages, the tables and the one statement that records an attempt. Inside the station
// library only.

#include <libpq-fe.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "Journal.h"

namespace telikon::station::postgres {

// libpq's messages end in a line break and may run to several lines ("DETAIL: …"); the first
// says what happened, without its "ERROR: " or "FATAL: ".
std::string FirstLine(const char* message);

// Clears the result whatever way the function it serves ends.
struct Result {
    PGresult* handle = nullptr;
    explicit Result(PGresult* result) : handle(result) {}
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result() { PQclear(handle); }
    ExecStatusType status() const { return PQresultStatus(handle); }
    bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
    int rows() const { return PQntuples(handle); }
    std::string_view Text(int column, int row = 0) const {
        return {PQgetvalue(handle, row, column),
                static_cast<std::size_t>(PQgetlength(handle, row, column))};
    }
    bool IsNull(int column, int row = 0) const { return PQgetisnull(handle, row, column) != 0; }
};

// Runs `statement` with text parameters $1, $2, ... (a null pointer for NULL), results as text.
inline Result Execute(PGconn* connection, const char* statement,
                      std::initializer_list<const char*> parameters) {
    return Result(PQexecParams(connection, statement, static_cast<int>(parameters.size()), nullptr,
                               parameters.begin(), nullptr, nullptr, 0));
}

// The server's notices ("relation already exists, skipping") are not for the operator, and
// libpq would print them on standard error beside the tool's own lines.
void SilenceNotices(PGconn* connection);

// Connects with the URI's settings over ours (a short connect timeout, TCP keepalives, so that a
// pulled cable ends a statement in seconds); CannotOpen with one line otherwise, the password
// never shown. The server's notices are silenced.
JournalStatus Connect(const std::string& uri, PGconn*& connection);

// The last failure of `connection` as "what: reason".
JournalStatus Failure(PGconn* connection, JournalError error, const std::string& what);

// Makes the tables, or brings those of an earlier version up to this one, in one transaction.
JournalStatus PrepareTables(PGconn* connection);
// Refuses a database without a journal or with one of a later version. Reads only.
JournalStatus CheckTablesForReading(PGconn* connection);

// Records `attempt` by `station`. With a `key`, the attempt is written once however often it is
// sent: a reply lost with the connection may be followed by the same attempt again.
JournalStatus InsertAttempt(PGconn* connection, const std::string& station, const Attempt& attempt,
                            const std::string& key = {});

// The attempt's parameters in InsertAttempt's order ($1 the key, $2 the station, ... $14 the
// image), for a statement that records an attempt among other work.
struct AttemptParameters {
    static constexpr int kCount = 14;
    std::string outcome;
    const char* values[kCount]{};
    int lengths[kCount]{};
    int formats[kCount]{};
    AttemptParameters(const std::string& key, const std::string& station, const Attempt& attempt);
    AttemptParameters(const AttemptParameters&) = delete;  // `values` points into `outcome`
    AttemptParameters& operator=(const AttemptParameters&) = delete;
};
// "INSERT INTO telikon_attempts (...) VALUES ($1 ... $14)", with no conflict on a key given
// before.
extern const char* const kInsertAttempt;

}  // namespace telikon::station::postgres
