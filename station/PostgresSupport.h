#pragma once

// What the PostgreSQL journal and the shared floor both need of libpq: the connection, its
// messages, the tables, the units' states and the one statement that records an attempt. Inside
// the station library only.

#include <libpq-fe.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// never shown. The server's notices are silenced. A `password` goes beside the URI and wins over
// PGPASSWORD and the pgpass file; PQreset reconnects with it.
JournalStatus Connect(const std::string& uri, PGconn*& connection,
                      const std::optional<std::string>& password = std::nullopt);

// The last failure of `connection` as "what: reason".
JournalStatus Failure(PGconn* connection, JournalError error, const std::string& what);

// Makes the tables, or brings those of an earlier version up to this one, in one transaction.
JournalStatus PrepareTables(PGconn* connection);
// Refuses a database without a journal or with one of a later version. Reads only.
JournalStatus CheckTablesForReading(PGconn* connection);

// Where a unit of the shared batch stands (telikon_units.state, a smallint). Statements name
// them as {waiting}, {programmed} and {failed}: see Spelled.
enum class UnitState {
    Waiting = 0,     // to program, claimed or not
    Programmed = 1,  // by an attempt of this batch or one the journal held before it
    Failed = 2,      // failed for good
};
// `sql` with each {name} of a state replaced by its stored number, and each of `names` by its
// text.
std::string Spelled(std::string_view sql,
                    std::initializer_list<std::pair<std::string_view, std::string>> names = {});

// The parameters of a statement that records an attempt: its stored columns first, in the
// order of InsertAttempt(JournalKind::Postgres, ...), the station's its own, then any the
// statement adds. With a `key`, the attempt is written once however often it is sent: a reply
// lost with the connection may be followed by the same attempt again.
class AttemptParameters {
  public:
    AttemptParameters(const Attempt& attempt, const std::string& key);
    void Add(std::string text);
    Result Execute(PGconn* connection, const std::string& statement) const;

  private:
    struct Parameter {
        std::string value;
        bool null = false;
        bool binary = false;  // the bytes as they are, no escaping
    };
    std::vector<Parameter> parameters_;
};

// The statement that records an attempt in telikon_attempts, its key's second writing doing
// nothing.
const std::string& InsertAttemptStatement();
// The parameter ($n) of an attempt's column in that statement, and the k-th after its columns.
std::string AttemptParameter(std::string_view column);
std::string ParameterAfterAttempt(int k);
// Records `attempt` (by the station it names).
JournalStatus RecordAttempt(PGconn* connection, const Attempt& attempt);

}  // namespace telikon::station::postgres
