/*
 * A Journal kept in PostgreSQL over one libpq connection per instance, opened either for a
 * station, which makes or upgrades the tables, or for reading, which makes the session read-only
 * and only checks the tables' version. Record and every read take the instance's mutex, so threads
 * sharing a journal queue on its one connection. Long reads go through Stream, which fetches rows
 * one at a time in single-row mode and cancels the rest on the server once the visitor stops. The
 * lookup of a unit's last programmed attempt instead asks for one binary row, so its image arrives
 * as plain bytes.
 */
#include "PostgresJournal.h"

#include <mutex>
#include <span>
#include <string_view>

#include "AttemptSchema.h"
#include "PostgresSupport.h"
#include "Texts.h"

namespace telikon::station {

namespace {

using postgres::Result;

class PostgresJournal final : public Journal {
  public:
    // Takes the connection over: the destructor finishes it, so no one else may call PQfinish on
    // it.
    PostgresJournal(PGconn* connection, std::string station)
        : connection_(connection), station_(std::move(station)) {}
    ~PostgresJournal() override { PQfinish(connection_); }

    // Makes the tables, or brings those of an earlier version up to this one.
    JournalStatus PrepareForStation() { return postgres::PrepareTables(connection_); }

    // A reader never writes, a mistaken statement of ours included.
    JournalStatus PrepareForReading() {
        // Set outside any transaction, it holds for the whole session, so every later transaction
        // on this connection starts read-only.
        if (!Result(PQexec(connection_, "SET default_transaction_read_only = on")).ok()) {
            return postgres::Failure(connection_, JournalError::CannotOpen,
                                     Tr("cannot read the journal"));
        }
        return postgres::CheckTablesForReading(connection_);
    }

    JournalStatus Record(const Attempt& attempt) override {
        // A copy, so the caller's attempt is left as it was; whatever station it named, the row
        // always carries this journal's own.
        Attempt stamped = attempt;
        stamped.station = station_;
        std::lock_guard lock(mutex_);
        return postgres::RecordAttempt(connection_, stamped);
    }

    JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) override {
        std::lock_guard lock(mutex_);
        // The same vector builds the SELECT list and tells ReadAttempt which column sits at which
        // index, so the two cannot drift apart.
        const auto columns = AttemptColumns(JournalKind::Postgres, ColumnSet::Read);
        const std::string query =
            "SELECT " + ColumnNames(columns) + " FROM telikon_attempts ORDER BY id";
        // One attempt, its strings' buffers used again row after row.
        Attempt attempt;
        // A visitor that returns false stops the reading with status still ok; a row that cannot
        // be read stops it with that row's error.
        return Stream(query.c_str(), {}, [&](const Result& row, JournalStatus& status) {
            status = ReadAttempt(row, columns, attempt);
            return status.ok() && visit(attempt);
        });
    }

    JournalStatus ProgrammedUnits(const std::function<void(const std::string&)>& visit) override {
        std::lock_guard lock(mutex_);
        std::string unit;
        const std::string programmed(UnitOutcomeName(UnitOutcome::Programmed));
        // DISTINCT visits a unit programmed several times only once; COLLATE "C" orders units byte
        // by byte, as the outcome index lists them.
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
        const auto columns = AttemptColumns(JournalKind::Postgres, ColumnSet::ReadWithImage);
        const std::string query = "SELECT " + ColumnNames(columns) +
                                  " FROM telikon_attempts WHERE outcome = $1 AND unit = $2"
                                  " ORDER BY id DESC LIMIT 1";
        // The last argument asks for a binary result, so the image column comes as its bytes
        // rather than escaped text.
        const Result select(
            PQexecParams(connection_, query.c_str(), 2, nullptr, values, nullptr, nullptr, 1));
        if (select.status() != PGRES_TUPLES_OK) {
            return Failure(Tr("cannot read"));
        }
        // A unit never programmed is no error: `found` stays empty and the status is ok.
        if (PQntuples(select.handle) == 0) {
            return {};
        }
        Attempt attempt;
        // On a failed read `found` stays reset, since it is only assigned after a whole row has
        // been read.
        if (JournalStatus read = ReadAttempt(select, columns, attempt); !read.ok()) {
            return read;
        }
        found = std::move(attempt);
        return {};
    }

  private:
    JournalStatus Failure(const std::string& what) {
        return postgres::Failure(connection_, JournalError::Failed, what);
    }

    // Runs `query` and hands `row` each row as it comes, one in memory at a time however long the
    // journal. `row` returns false to stop: the rest is cancelled on the server, not read.
    JournalStatus Stream(const char* query, const std::vector<const char*>& values,
                         const std::function<bool(const Result&, JournalStatus&)>& row) {
        // Single-row mode must be set right after the send and before any result is fetched; if
        // either call fails, Drain clears what is pending so the next statement finds the
        // connection free.
        if (PQsendQueryParams(connection_, query, static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0) == 0 ||
            PQsetSingleRowMode(connection_) == 0) {
            Drain();
            return Failure(Tr("cannot read"));
        }
        JournalStatus status;
        bool stopped = false;
        // Results are fetched until none is left, even after a stop or an error, because a
        // connection with results still pending cannot take the next query.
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
                // An error result: its message becomes the status, and whatever follows is
                // discarded unread.
                default:
                    status = Failure(Tr("cannot read"));
                    stopped = true;
                    break;
            }
        }
        return status;
    }

    void Cancel() {
        if (PGcancel* cancel = PQgetCancel(connection_)) {
            char error[256];
            // PQcancel needs a buffer for its message; the message itself is not used.
            PQcancel(cancel, error, sizeof error);  // a cancel that fails only costs the reading
            PQfreeCancel(cancel);
        }
    }

    void Drain() {
        while (PGresult* next = PQgetResult(connection_)) {
            PQclear(next);
        }
    }

    // The row's `columns` into `attempt`; an image only where one was kept (in a binary
    // result, its bytes as they are).
    static JournalStatus ReadAttempt(const Result& row,
                                     const std::vector<const AttemptColumn*>& columns,
                                     Attempt& attempt) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const int index = static_cast<int>(i);
            // A null column comes back as empty text, so for the image only IsNull tells a missing
            // image from an empty one.
            const std::string_view text = row.Text(index);  // "" for a null
            JournalStatus read;
            if (columns[i]->value != AttemptValue::Image) {
                read = ReadColumnText(*columns[i], text, attempt);
            } else if (!row.IsNull(index)) {
                read = ReadImage({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                                 attempt);
            }
            if (!read.ok()) {
                return read;
            }
        }
        return {};
    }

    PGconn* connection_;
    std::string station_;
    std::mutex mutex_;
};

}  // namespace

// On any failure `journal` is left untouched, and the half-made PostgresJournal, leaving scope,
// finishes its connection.
JournalStatus OpenPostgresJournalForStation(const std::string& uri, const std::string& station,
                                            std::unique_ptr<Journal>& journal) {
    PGconn* connection = nullptr;
    if (JournalStatus connected = postgres::Connect(uri, connection); !connected.ok()) {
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
    if (JournalStatus connected = postgres::Connect(uri, connection); !connected.ok()) {
        return connected;
    }
    // The station name stays empty because this session is read-only, so nothing recorded through
    // it could be stored.
    auto postgres = std::make_unique<PostgresJournal>(connection, std::string());
    if (JournalStatus prepared = postgres->PrepareForReading(); !prepared.ok()) {
        return prepared;
    }
    journal = std::move(postgres);
    return {};
}

}  // namespace telikon::station
