/*
 * Times `telikon report` over a floor-sized batch of attempts. FloorBatch yields the attempts one
 * by one, and MeasureReport writes them into a SQLite journal. The report then runs as a JSON
 * listing and as a written page, each held to time and memory targets. MeasurePostgres loads the
 * same batch into a PostgreSQL journal on a server it starts and times the JSON report there, only
 * printing the figures. Each report runs as a child, so its figures are its own.
 */
#include "ReportBench.h"

#include <libpq-fe.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AttemptSchema.h"
#include "BenchJournals.h"
#include "JournalLocation.h"
#include "PosixChildren.h"
#include "PostgresServer.h"
#include "TempFolder.h"
#include "UtcClock.h"

namespace telikon::bench {
namespace {

constexpr int kFirstPassUnits = 900'000;
constexpr int kStations = 3;
constexpr int kPortsPerStation = 8;
constexpr double kSecondsTarget = 5;
constexpr double kMbTarget = 64;
constexpr std::time_t kBatchStart = 1'796'108'400;  // 2026-12-01T07:00:00Z

using station::UnitOutcome;

// Picked by a hash modulo 8; NoConnection fills two of the eight slots, so it comes up twice as
// often as each other failure.
constexpr std::array kFailureKinds{
    UnitOutcome::NoConnection, UnitOutcome::Verification,        UnitOutcome::BlockRead,
    UnitOutcome::WriteError,   UnitOutcome::PortNotOpened,       UnitOutcome::ReadBackDiffers,
    UnitOutcome::NoConnection, UnitOutcome::RestartNotDelivered,
};

// A well-mixed number of its own for each unit and step, for what befalls it.
std::uint32_t Scatter(std::uint32_t value) {
    // Xor-shift and multiply rounds: the same input always gives the same output, so the batch is
    // identical on each run, while neighbouring inputs give unrelated values.
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    return value ^ (value >> 16);
}

// A floor's batch: three stations of eight ports, one attempt begun every second for eleven days
// and a half. 900,000 units are each taken once in turn: most programmed at once, 1.5 % failing
// once and then programmed, 0.3 % failing three times and given up, 0.3 % interrupted and then
// programmed. Then the batch's first units are programmed again with a second image, as a lot
// sent back is, until the attempts are 1,000,000.
class FloorBatch {
  public:
    explicit FloorBatch(bool namedStations) : namedStations_(namedStations) {}

    // Each call fills one attempt and advances the counters, and returns false once kAttempts
    // attempts have been given.
    bool Next(station::Attempt& attempt) {
        if (attempt_ == kAttempts) {
            return false;
        }
        // Attempts go round the 24 ports in turn: attempt 29 is port 5, which is floor-1's
        // /dev/ttyUSB5, and port 13 is floor-2's /dev/ttyUSB5.
        const int port = attempt_ % (kStations * kPortsPerStation);
        char text[96];
        std::snprintf(text, sizeof text, "floor-%d", port / kPortsPerStation + 1);
        attempt.station = namedStations_ ? text : "";
        std::snprintf(text, sizeof text, "/dev/ttyUSB%d", port % kPortsPerStation);
        attempt.port = attempt.device = text;
        // Each port gets its own adapter serial, 37 apart: port 0 gives FT004A10 and port 1 gives
        // FT004A35.
        std::snprintf(text, sizeof text, "FT%06X", 0x4A10 + port * 37);
        attempt.adapterSerial = text;
        // The by-id text stays well under the 96 bytes of the buffer.
        std::snprintf(text, sizeof text, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_%s-if00-port0",
                      attempt.adapterSerial.c_str());
        attempt.byId = text;
        std::snprintf(text, sizeof text, "U-%07d", unit_);
        attempt.unit = text;
        attempt.version = "TELIKv1.00";
        attempt.checksum = secondPass_ ? "7C1E" : "3F2A";

        // chance depends on the unit alone, so every step of one unit takes the same branch; kind
        // depends on the attempt, so a unit's repeated failures can differ. chance 0 to 14 of 1000
        // is the 1.5 %, 15 to 17 the 0.3 % given up, and 18 to 20 the 0.3 % interrupted.
        const std::uint32_t chance = Scatter(static_cast<std::uint32_t>(unit_)) % 1000;
        const std::uint32_t kind = Scatter(static_cast<std::uint32_t>(attempt_)) % 8;
        int steps = 1;
        attempt.outcome = UnitOutcome::Programmed;
        if (!secondPass_ && chance < 15) {
            steps = 2;
            // Two steps: the first fails with the drawn kind, the second programs the unit.
            attempt.outcome = step_ == 0 ? kFailureKinds[kind] : UnitOutcome::Programmed;
        } else if (!secondPass_ && chance < 18) {
            // All three steps fail, and the unit is then left.
            steps = 3;
            attempt.outcome = kFailureKinds[kind];
        } else if (!secondPass_ && chance < 21) {
            steps = 2;
            attempt.outcome = step_ == 0 ? UnitOutcome::Interrupted : UnitOutcome::Programmed;
        }
        const bool programmed = attempt.outcome == UnitOutcome::Programmed;
        attempt.message = programmed ? "" : "Błąd weryfikacji 2";
        const std::time_t started = kBatchStart + attempt_;
        attempt.startedAt = Utc(started);
        // Programmed attempts last 17 to 24 s and failed ones 2 to 23 s; kind 3 gives 20 s or 11
        // s.
        attempt.finishedAt = Utc(started + (programmed ? 17 + kind : 2 + 3 * kind));

        ++attempt_;
        // When a unit's steps are done, the next unit starts. After unit 899,999 the count returns
        // to 0 for the second pass, where every unit is programmed once with the second checksum
        // until kAttempts is reached.
        if (++step_ == steps) {
            step_ = 0;
            ++unit_;
            if (unit_ == kFirstPassUnits) {
                unit_ = 0;
                secondPass_ = true;
            }
        }
        return true;
    }

  private:
    // Seconds since the epoch as an ISO 8601 UTC text.
    static std::string Utc(std::time_t time) {
        std::tm utc{};
        station::UtcTime(time, utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }

    bool namedStations_;
    int attempt_ = 0;
    int unit_ = 0;
    int step_ = 0;
    bool secondPass_ = false;
};

// `telikon report JOURNAL ARGS...` on `journal`, its time and memory beside the targets or, for
// a journal that is not measured against them, only printed.
bool MeasureOne(const std::string& tool, const std::string& journal,
                const std::vector<std::string>& args, const char* label, bool targeted,
                const std::filesystem::path& written = {}) {
    std::vector<std::string> command{tool, "report", journal};
    command.insert(command.end(), args.begin(), args.end());
    const ChildRun run = RunChild(command);
    if (!run.ok) {
        std::error_code ignored;
        // Status 2 with no page written is taken as a telikon without -o and printed as not
        // measured; it still counts as unmet.
        if (!written.empty() && run.exitStatus == 2 && !std::filesystem::exists(written, ignored)) {
            std::printf("  %-6s not measured: this telikon does not write the page yet (-o)\n",
                        label);
        } else {
            std::printf("  %-6s FAILED with status %d\n", label, run.exitStatus);
        }
        return false;
    }
    const bool quick = run.seconds <= kSecondsTarget;
    const bool lean = run.peakMb <= kMbTarget;
    // An untargeted run passes whenever the program succeeded.
    if (!targeted) {
        std::printf("  %-6s %6.2f s (CPU %5.2f s)   peak RSS %6.1f MB\n", label, run.seconds,
                    run.cpuSeconds, run.peakMb);
        return true;
    }
    std::printf(
        "  %-6s %6.2f s (CPU %5.2f s)  %s (<= %.0f s)   peak RSS %6.1f MB  %s (<= %.0f MB)\n",
        label, run.seconds, run.cpuSeconds, Verdict(quick), kSecondsTarget, run.peakMb,
        Verdict(lean), kMbTarget);
    return quick && lean;
}

// The batch into the PostgreSQL journal at `uri`, its tables made as a station makes them: by
// COPY, in seconds, where a station's statement an attempt would take minutes. No images: the
// report never reads them.
bool FillPostgres(const std::string& uri) {
    std::unique_ptr<station::Journal> journal;
    // Opened once as station floor-1 so the journal's tables exist as a station makes them, then
    // closed before the COPY, which uses a connection of its own.
    if (const auto opened = station::OpenJournalForStation(uri, "floor-1", journal); !opened.ok()) {
        std::fprintf(stderr, "telikon-bench: %s\n", opened.reason().c_str());
        return false;
    }
    journal.reset();
    // The report's set of columns; the COPY lists them, and each row gives them, in this order.
    const auto columns =
        station::AttemptColumns(station::JournalKind::Postgres, station::ColumnSet::Read);
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(uri.c_str()), PQfinish);
    const std::string copy =
        "COPY telikon_attempts (" + station::ColumnNames(columns) + ") FROM STDIN";
    std::unique_ptr<PGresult, decltype(&PQclear)> started(PQexec(connection.get(), copy.c_str()),
                                                          PQclear);
    // A connection that failed to open shows up here as a COPY that did not start.
    bool sent = PQresultStatus(started.get()) == PGRES_COPY_IN;
    FloorBatch batch(true);
    station::Attempt attempt;
    std::string lines;
    while (sent && batch.Next(attempt)) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::string_view text = station::ColumnText(*columns[i], attempt);
            // \N is COPY's text-format null: columns marked nullWhenEmpty get it for an empty
            // text, and the others get an empty string.
            if (text.empty() && columns[i]->nullWhenEmpty) {
                lines += "\\N";
            } else {
                lines += text;  // none of the batch's texts has a character COPY gives a meaning to
            }
            lines += i + 1 < columns.size() ? '\t' : '\n';
        }
        // Rows are sent in pieces of just over 1 MiB, so the buffer stays small across the whole
        // batch.
        if (lines.size() > 1 << 20) {
            sent =
                PQputCopyData(connection.get(), lines.data(), static_cast<int>(lines.size())) == 1;
            lines.clear();
        }
    }
    sent =
        sent && PQputCopyData(connection.get(), lines.data(), static_cast<int>(lines.size())) == 1;
    // Passing an error text to PQputCopyEnd makes the server fail the COPY, so a partly sent batch
    // is not kept.
    sent = PQputCopyEnd(connection.get(), sent ? nullptr : "the bench stopped") == 1 && sent;
    // The COPY's final result is PGRES_COMMAND_OK only when the server accepted every row.
    std::unique_ptr<PGresult, decltype(&PQclear)> ended(PQgetResult(connection.get()), PQclear);
    if (!sent || PQresultStatus(ended.get()) != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "telikon-bench: filling the PostgreSQL journal: %s",
                     PQerrorMessage(connection.get()));
        return false;
    }
    return true;
}

// The same batch's report from PostgreSQL, printed only: the targets are the SQLite journal's.
bool MeasurePostgres(const std::string& tool) {
    std::printf("the same attempts in a PostgreSQL journal (3 stations), read over its socket\n");
    // Returns true when skipped, so a machine without the server programs can still pass.
    if (!test::PostgresServer::BinariesInstalled()) {
        std::printf("  skipped: no PostgreSQL server programs on this machine\n");
        return true;
    }
    std::string why;
    const auto server = test::PostgresServer::Start(why);
    if (server == nullptr) {
        std::fprintf(stderr, "telikon-bench: the PostgreSQL server: %s\n", why.c_str());
        return false;
    }
    // A fresh database on the started server; its URI is the journal argument the report is given.
    const std::string uri = server->Uri(server->NewDatabase());
    const auto fillStart = Clock::now();
    if (!FillPostgres(uri)) {
        return false;
    }
    std::printf("  (filled in %.1f s by COPY)\n", SecondsSince(fillStart));
    return MeasureOne(tool, uri, {"--json"}, "--json", false);
}

}  // namespace

bool MeasureReport(const std::string& tool) {
    const TempFolder folder("report");
    if (!folder.Made()) {
        return false;
    }
    const std::filesystem::path journal = folder.path() / "journal.sqlite";
    const auto buildStart = Clock::now();
    // false: the SQLite journal's attempts carry no station name.
    FloorBatch batch(false);
    if (!MakeBenchJournal(journal, station::LatestAttemptsVersion(station::JournalKind::Sqlite),
                          [&](station::Attempt& attempt) { return batch.Next(attempt); })) {
        return false;
    }
    std::error_code error;
    std::printf(
        "telikon report over a floor's batch (%d attempts, %d units, %d ports, %d hours; "
        "journal built in %.1f s, %.0f MB)\n",
        kAttempts, kFirstPassUnits, kStations * kPortsPerStation, kAttempts / 3600 + 1,
        SecondsSince(buildStart),
        static_cast<double>(std::filesystem::file_size(journal, error)) / 1e6);
    const std::filesystem::path page = folder.path() / "report.html";
    bool met = MeasureOne(tool, journal.string(), {"--json"}, "--json", true);
    // The page's path is passed so that a telikon without -o is told apart from a failure; met
    // comes last in each && so that every measurement runs.
    met = MeasureOne(tool, journal.string(), {"-o", page.string()}, "page", true, page) && met;
    return MeasurePostgres(tool) && met;
}

}  // namespace telikon::bench
