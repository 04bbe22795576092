#include "PostgresJournal.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <span>
#include <string_view>

#include "PostgresSupport.h"

namespace telikon::station {

namespace {

using postgres::Result;

constexpr const char* kColumns =
    "unit, port, device, by_id, adapter_serial, version, checksum, started_at, finished_at, "
    "outcome, message, station";
constexpr int kOutcomeColumn = 9;
constexpr int kMessageColumn = 10;
constexpr int kStationColumn = 11;
constexpr int kImageColumn = 12;  // after kColumns, where a query reads it

class PostgresJournal final : public Journal {
  public:
    PostgresJournal(PGconn* connection, std::string station)
        : connection_(connection), station_(std::move(station)) {}
    ~PostgresJournal() override { PQfinish(connection_); }

    // Makes the tables, or brings those of an earlier version up to this one.
    JournalStatus PrepareForStation() { return postgres::PrepareTables(connection_); }

    // A reader never writes, a mistaken statement of ours included.
    JournalStatus PrepareForReading() {
        if (!Result(PQexec(connection_, "SET default_transaction_read_only = on")).ok()) {
            return postgres::Failure(connection_, JournalError::CannotOpen,
                                     "cannot read the journal");
        }
        return postgres::CheckTablesForReading(connection_);
    }

    JournalStatus Record(const Attempt& attempt) override {
        std::lock_guard lock(mutex_);
        return postgres::InsertAttempt(connection_, station_, attempt);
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
        return postgres::Failure(connection_, JournalError::Failed, what);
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
    auto postgres = std::make_unique<PostgresJournal>(connection, std::string());
    if (JournalStatus prepared = postgres->PrepareForReading(); !prepared.ok()) {
        return prepared;
    }
    journal = std::move(postgres);
    return {};
}

}  // namespace telikon::station
