#include "FloorBench.h"

#include <fcntl.h>
#include <sched.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "ConfigFile.h"
#include "PosixChildren.h"
#include "PosixEmulatorProcess.h"
#include "PostgresServer.h"
#include "UnitOutcome.h"

namespace telikon::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFloorStations = 3;
constexpr int kPortsPerStation = 8;
constexpr double kTargetPercent = 5;
// Every station ends this soon after the batch's last unit was recorded: it hears of it at once.
constexpr double kEndTargetMs = 100;
// A claim and a record a unit, the floor's counts coming with the record; "about" leaves room for
// the claims that find nothing at the end and the renewals.
constexpr double kStatementsTarget = 2;
constexpr double kStatementsRoom = 2.25;
constexpr int kLongBatch = 10;  // units a port
// A station that has not ended by then is stuck: the bench stops it and says so.
constexpr const char* kStationLimitSeconds = "600";

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The whole machine's processor time from /proc/stat, in ticks: on two cores shared by 24
// emulators, the stations and the database, how busy they were says what the wall time waited on.
struct MachineTicks {
    long long busy = 0;
    long long total = 0;
};

MachineTicks ReadMachineTicks() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    stat >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
    MachineTicks ticks;
    ticks.busy = user + nice + system + irq + softirq + steal;
    ticks.total = ticks.busy + idle + iowait;
    return ticks;
}

// A process's processor time so far, in seconds, from /proc; with `reaped`, that of its children
// that have ended too (the database's connections are its server's children).
double ProcessCpuSeconds(pid_t pid, bool reaped) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)),
                           std::istreambuf_iterator<char>());
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(end + 2));
    std::vector<long long> numbers;
    std::string field;
    while (fields >> field && numbers.size() < 15) {
        numbers.push_back(std::atoll(field.c_str()));  // from the state on, which reads as 0
    }
    if (numbers.size() < 15) {
        return 0;
    }
    // utime and stime are the 14th and 15th fields, cutime and cstime the 16th and 17th.
    const long long ticks = numbers[11] + numbers[12] + (reaped ? numbers[13] + numbers[14] : 0);
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct Run {
    bool ok = false;
    // From the start of the stations: when a port first began a unit and when every port had
    // (the start, the database joined, a module probed, a unit claimed), when the last unit was
    // done, and when the stations ended: the one that recorded the last unit at once, the others
    // when they learn that it was the last.
    double firstUnitMs = 0;
    double everyPortBusyMs = 0;
    double lastDoneMs = 0;
    double firstEndMs = 0;
    double lastEndMs = 0;
    double stationsCpuS = 0;
    double emulatorsCpuS = 0;
    double databaseCpuS = 0;
    double machineBusyPercent = 0;
    std::string failure;
};

// The template, the units table and a folder per bench of one run.
class RunFolder {
  public:
    RunFolder() {
        char pattern[] = "/tmp/telikon-bench-floor-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            path_ = pattern;
        }
    }
    ~RunFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const fs::path& path() const { return path_; }

    // A template and a table of `units` units; false when either could not be written.
    bool WriteBatch(int units) {
        ConfigImage image{};
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(i * 31 + 7);
        }
        std::ofstream table(path_ / "units.csv");
        table << "unit,phone1,pin\n";
        for (int i = 0; i < units; ++i) {
            char row[64];
            std::snprintf(row, sizeof row, "F-%04d,600%06d,%d\n", i, 100000 + i, 1000 + i % 9000);
            table << row;
        }
        table.close();
        return table && WriteConfigFile(path_ / "site.tkn", image).ok();
    }

  private:
    fs::path path_;
};

// `stations` stations of `ports` ports each on `journal`, every port an emulator where the
// operator swaps modules: from the first station's start until every station has ended.
// `named` gives each station a --station name (a shared journal needs them).
// `database`, when given, is the database server's process, whose time is counted too.
Run RunStations(const FloorBenchSetup& setup, const RunFolder& folder, const std::string& journal,
                int stations, int ports, bool named, pid_t database = 0) {
    Run run;
    std::vector<std::unique_ptr<emulator::EmulatorProcess>> benches;
    std::vector<std::vector<std::string>> commands;
    const bool windows = !setup.windowsTool.empty();
    for (int s = 0; s < stations; ++s) {
        std::vector<std::string> command{"/usr/bin/env",
                                         "/usr/bin/timeout",
                                         "-s",
                                         "KILL",
                                         kStationLimitSeconds,
                                         windows ? setup.windowsTool : setup.tool,
                                         "station",
                                         "--template",
                                         (folder.path() / "site.tkn").string(),
                                         "--units",
                                         (folder.path() / "units.csv").string(),
                                         "--journal",
                                         journal};
        if (named) {
            command.insert(command.end(), {"--station", "floor-" + std::to_string(s + 1)});
        }
        for (int p = 0; p < ports; ++p) {
            const fs::path dumps =
                folder.path() / ("bench-" + std::to_string(s) + "-" + std::to_string(p));
            fs::create_directory(dumps);
            auto bench = std::make_unique<emulator::EmulatorProcess>();
            if (!bench->Start(setup.emulator, {"--quiet", "--swap-modules", dumps.string()},
                              run.failure)) {
                return run;
            }
            if (windows) {
                // A Windows station names its ports COM1 to COM9; the tool's variable in the
                // station's own environment gives each its pseudo-terminal.
                const std::string number = "COM" + std::to_string(p + 1);
                command.insert(command.begin() + 1 + p,
                               "TELIKON_" + number + "=" + bench->PortPath());
                command.insert(command.end(), {"-p", number});
            } else {
                command.insert(command.end(), {"-p", bench->PortPath()});
            }
            benches.push_back(std::move(bench));
        }
        commands.push_back(std::move(command));
    }

    struct Station {
        pid_t pid = -1;
        int status = -1;
        double endMs = 0;
        double cpuS = 0;
        int output = -1;  // the reading end of its standard output
        std::vector<std::pair<double, std::string>> lines;  // each when it came
    };
    std::vector<Station> started(commands.size());
    double emulatorsBefore = 0;
    for (const auto& bench : benches) {
        emulatorsBefore += ProcessCpuSeconds(bench->Pid(), false);
    }
    const double databaseBefore = database > 0 ? ProcessCpuSeconds(database, true) : 0;
    const MachineTicks ticksBefore = ReadMachineTicks();
    const auto start = Clock::now();
    for (std::size_t s = 0; s < commands.size(); ++s) {
        int pipeFds[2] = {-1, -1};
        if (::pipe2(pipeFds, O_CLOEXEC) == 0) {
            started[s].pid = Spawn(commands[s], pipeFds[1]);
            ::close(pipeFds[1]);
            started[s].output = pipeFds[0];
        }
    }
    {
        std::vector<std::jthread> waiters;
        for (Station& station : started) {
            waiters.emplace_back([&station, start] {
                std::string pending;
                char buffer[4096];
                ssize_t got = 0;
                while (station.output >= 0 &&
                       (got = ::read(station.output, buffer, sizeof buffer)) > 0) {
                    const double ms = MsSince(start);
                    pending.append(buffer, static_cast<std::size_t>(got));
                    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                        // A Windows station ends its lines with CR LF.
                        const std::size_t text =
                            end > 0 && pending[end - 1] == '\r' ? end - 1 : end;
                        station.lines.emplace_back(ms, pending.substr(0, text));
                        pending.erase(0, end + 1);
                    }
                }
                rusage usage{};
                if (station.pid > 0 && ::wait4(station.pid, &station.status, 0, &usage) > 0) {
                    station.endMs = MsSince(start);
                    station.cpuS = CpuSecondsOf(usage);
                }
                if (station.output >= 0) {
                    ::close(station.output);
                }
            });
        }
    }
    const MachineTicks ticksAfter = ReadMachineTicks();
    for (const auto& bench : benches) {
        run.emulatorsCpuS += ProcessCpuSeconds(bench->Pid(), false);
    }
    run.emulatorsCpuS -= emulatorsBefore;
    // The stations' connections have ended, and with them their server processes.
    run.databaseCpuS = database > 0 ? ProcessCpuSeconds(database, true) - databaseBefore : 0;

    run.ok = true;
    run.firstEndMs = 1e300;
    run.firstUnitMs = 1e300;
    for (std::size_t s = 0; s < started.size(); ++s) {
        const Station& station = started[s];
        run.firstEndMs = std::min(run.firstEndMs, station.endMs);
        run.lastEndMs = std::max(run.lastEndMs, station.endMs);
        run.stationsCpuS += station.cpuS;
        // "PORT: UNIT: state": when each port began its first unit, when it finished its last.
        std::map<std::string, double> began;
        for (const auto& [ms, line] : station.lines) {
            const std::size_t colon = line.find(": ");
            if (colon == std::string::npos || line.compare(colon + 2, 2, "F-") != 0) {
                continue;
            }
            began.emplace(line.substr(0, colon), ms);
            if (line.ends_with(": done")) {
                run.lastDoneMs = std::max(run.lastDoneMs, ms);
            }
        }
        for (const auto& [port, ms] : began) {
            run.firstUnitMs = std::min(run.firstUnitMs, ms);
            run.everyPortBusyMs = std::max(run.everyPortBusyMs, ms);
        }
        if (!WIFEXITED(station.status) || WEXITSTATUS(station.status) != 0) {
            run.ok = false;
            run.failure = "station " + std::to_string(s + 1) + " ended with status " +
                          std::to_string(station.status) + "; its last lines:";
            for (std::size_t i = station.lines.size() > 10 ? station.lines.size() - 10 : 0;
                 i < station.lines.size(); ++i) {
                run.failure += "\n  " + station.lines[i].second;
            }
        }
    }
    const long long total = ticksAfter.total - ticksBefore.total;
    run.machineBusyPercent =
        total > 0 ? 100.0 * static_cast<double>(ticksAfter.busy - ticksBefore.busy) / total : 0;
    return run;
}

// How each unit ended in the journal: programmed attempts, units programmed, all attempts.
struct JournalCount {
    long long programmed = 0;
    long long unitsProgrammed = 0;
    long long attempts = 0;
    std::string byStation;  // "floor-1 8, floor-2 8, ..." on a shared journal
};

bool CountSqlite(const fs::path& file, JournalCount& count) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    const std::string sql =
        "SELECT count(*) FILTER (WHERE outcome = '" +
        std::string(station::UnitOutcomeName(station::UnitOutcome::Programmed)) +
        "'), count(DISTINCT unit) FILTER (WHERE outcome = '" +
        std::string(station::UnitOutcomeName(station::UnitOutcome::Programmed)) +
        "'), count(*) FROM attempts";
    const bool ok =
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW;
    if (ok) {
        count.programmed = sqlite3_column_int64(statement, 0);
        count.unitsProgrammed = sqlite3_column_int64(statement, 1);
        count.attempts = sqlite3_column_int64(statement, 2);
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return ok;
}

bool CountPostgres(const test::PostgresServer& server, const std::string& database,
                   JournalCount& count) {
    const std::string programmed(station::UnitOutcomeName(station::UnitOutcome::Programmed));
    std::vector<std::vector<std::string>> rows;
    std::string error;
    if (!server.Query(database,
                      "SELECT count(*) FILTER (WHERE outcome = '" + programmed +
                          "'), count(DISTINCT unit) FILTER (WHERE outcome = '" + programmed +
                          "'), count(*) FROM telikon_attempts",
                      rows, error) ||
        rows.size() != 1) {
        return false;
    }
    count.programmed = std::stoll(rows[0][0]);
    count.unitsProgrammed = std::stoll(rows[0][1]);
    count.attempts = std::stoll(rows[0][2]);
    if (!server.Query(database,
                      "SELECT station, count(*) FROM telikon_attempts GROUP BY station "
                      "ORDER BY station",
                      rows, error)) {
        return false;
    }
    for (const auto& row : rows) {
        count.byStation += (count.byStation.empty() ? "" : ", ") + row[0] + " " + row[1];
    }
    return true;
}

// The statements the stations had the server run, by what they are for. Every statement the
// floor sends is a PQexec or PQexecParams of its own, which waits for its reply: one statement,
// one round trip (but the COPY of a batch set-up, two; connecting, a few more per station).
struct StatementCount {
    const char* what;
    const char* marker;  // a piece of the statement's text
    long long calls = 0;
    long long rows = 0;
};

bool CountStatements(const test::PostgresServer& server, const std::string& database,
                     std::vector<StatementCount>& groups, long long& others) {
    std::vector<std::vector<std::string>> rows;
    std::string error;
    if (!server.Query("postgres",
                      "SELECT query, calls, rows FROM pg_stat_statements WHERE dbid = (SELECT oid "
                      "FROM pg_database WHERE datname = '" +
                          database +
                          "') AND userid = (SELECT oid FROM pg_roles WHERE rolname = 'station')",
                      rows, error)) {
        std::fprintf(stderr, "telikon-bench: cannot read pg_stat_statements: %s", error.c_str());
        return false;
    }
    others = 0;
    for (const auto& row : rows) {
        const long long calls = std::stoll(row[1]);
        StatementCount* group = nullptr;
        for (StatementCount& candidate : groups) {
            if (row[0].find(candidate.marker) != std::string::npos) {
                group = &candidate;
                break;
            }
        }
        if (group != nullptr) {
            group->calls += calls;
            group->rows += std::stoll(row[2]);
        } else {
            others += calls;
        }
    }
    return true;
}

const char* Verdict(double overPercent) {
    return overPercent <= kTargetPercent ? "ok (<= 5 %)" : "OVER 5 %";
}

void PrintRun(const char* label, const Run& run) {
    std::printf(
        "  %-34s %9.1f ms  (units begun %.0f-%.0f ms, last done %.0f ms, stations ended "
        "%.0f-%.0f ms)\n",
        label, run.lastEndMs, run.firstUnitMs, run.everyPortBusyMs, run.lastDoneMs, run.firstEndMs,
        run.lastEndMs);
}

// How long after the last unit's record the last station ended; true within the target.
bool PrintEnd(const Run& run) {
    const double afterMs = run.lastEndMs - run.lastDoneMs;
    std::printf("  %-34s %+8.1f ms  %s\n", "the last station ended after the last record", afterMs,
                afterMs <= kEndTargetMs ? "ok (<= 100 ms)" : "OVER 100 ms");
    return afterMs <= kEndTargetMs;
}

// The batch beside the one port alone; true when within the target and every unit was
// programmed exactly once.
bool Compare(const Run& alone, const Run& batch, const JournalCount& count, int units, int ports,
             const FloorBenchSetup& setup) {
    const double overPercent = (batch.lastEndMs / alone.lastEndMs - 1) * 100;
    const bool once = count.programmed == units && count.unitsProgrammed == units;
    std::printf("  %-34s %+8.2f %%  %s\n", "the batch over one port alone", overPercent,
                Verdict(overPercent));
    // Between two units on one port the operator's hands take their time too.
    const double minimumMs = setup.oneUnitMinimumMs * setup.unitsPerPort;
    std::printf("  %-34s %+8.2f %%  (%d x %.1f ms%s)\n", "one port alone over the protocol",
                (alone.lastEndMs / minimumMs - 1) * 100, setup.unitsPerPort, setup.oneUnitMinimumMs,
                setup.unitsPerPort > 1 ? ", module swaps not counted" : "");
    std::printf("  programmed %lld of %d units, %s; %lld attempts%s%s\n", count.unitsProgrammed,
                units, once ? "each once" : "NOT EACH ONCE", count.attempts,
                count.byStation.empty() ? "" : "; by station: ", count.byStation.c_str());
    std::printf(
        "  CPU in the batch: stations %.2f s, %d emulators %.2f s, database %.2f s; the "
        "whole machine (%u cores, other work too) %.0f %% busy\n",
        batch.stationsCpuS, ports, batch.emulatorsCpuS, batch.databaseCpuS,
        std::thread::hardware_concurrency(), batch.machineBusyPercent);
    return once && overPercent <= kTargetPercent;
}

bool MeasurePostgresFloor(const FloorBenchSetup& setup) {
    const int ports = kFloorStations * kPortsPerStation;
    const int units = ports * setup.unitsPerPort;
    std::printf("floor (%d stations of %d ports on one PostgreSQL database, %d units)\n",
                kFloorStations, kPortsPerStation, units);
    if (!test::PostgresServer::BinariesInstalled()) {
        std::printf(
            "  skipped: no PostgreSQL server programs (initdb, pg_ctl) under "
            "/usr/lib/postgresql; install the Debian package postgresql, or name their folder "
            "in TELIKON_POSTGRES_BIN\n");
        return true;
    }
    std::string why;
    // pg_stat_statements counts the statements each database ran, by statement.
    const bool windows = !setup.windowsTool.empty();
    if (windows) {
        std::printf("  the stations: the Windows build under Wine (%s), over TCP with TLS\n",
                    setup.windowsTool.c_str());
    }
    const auto server = test::PostgresServer::Start(
        why, "shared_preload_libraries = 'pg_stat_statements'\npg_stat_statements.max = 1000\n",
        windows);
    std::string error;
    if (server == nullptr ||
        !server->Execute("postgres", "CREATE EXTENSION pg_stat_statements", error)) {
        std::fprintf(stderr, "telikon-bench: the PostgreSQL server: %s%s\n", why.c_str(),
                     error.c_str());
        return false;
    }
    RunFolder folder;
    if (!folder.Made()) {
        std::fprintf(stderr, "telikon-bench: cannot make a folder for the floor\n");
        return false;
    }

    // The same units per port on one port alone, on a database of its own.
    if (!folder.WriteBatch(setup.unitsPerPort)) {
        std::fprintf(stderr, "telikon-bench: cannot write the batch\n");
        return false;
    }
    // Wine cannot reach the server's socket: Windows stations come as a floor on another machine
    // would, checking the server's certificate.
    const auto uri = [&](const std::string& database) {
        return windows ? server->TlsUri(database) : server->Uri(database);
    };
    const Run alone = RunStations(setup, folder, uri(server->NewDatabase()), 1, 1, true);
    if (!alone.ok) {
        std::fprintf(stderr, "telikon-bench: one port alone: %s\n", alone.failure.c_str());
        return false;
    }

    if (!folder.WriteBatch(units)) {
        std::fprintf(stderr, "telikon-bench: cannot write the batch\n");
        return false;
    }
    const std::string database = server->NewDatabase();
    if (!server->Execute("postgres", "SELECT pg_stat_statements_reset()", error)) {
        std::fprintf(stderr, "telikon-bench: %s", error.c_str());
        return false;
    }
    const Run floor = RunStations(setup, folder, uri(database), kFloorStations, kPortsPerStation,
                                  true, server->ProcessId());
    if (!floor.ok) {
        std::fprintf(stderr, "telikon-bench: the floor: %s\n", floor.failure.c_str());
        return false;
    }
    JournalCount count;
    // Pieces of the floor's own statements (station/PostgresFloor.cpp) as pg_stat_statements
    // writes them; any other statement is the stations joining or leaving, or the tables.
    std::vector<StatementCount> groups{
        {"claims", "UPDATE telikon_units SET station = $1"},
        {"records, each passing its unit on", "WITH recorded AS"},
        {"counts", "count(*) FILTER"},
        {"lease renewals", "WITH renewed AS"},
    };
    long long others = 0;
    if (!CountPostgres(*server, database, count) ||
        !CountStatements(*server, database, groups, others)) {
        std::fprintf(stderr, "telikon-bench: cannot read the floor's journal\n");
        return false;
    }

    PrintRun("one port alone", alone);
    PrintRun("the batch", floor);
    bool met = Compare(alone, floor, count, units, ports, setup);
    met = PrintEnd(floor) && met;
    long long total = others;
    for (const StatementCount& group : groups) {
        total += group.calls;
    }
    // Joining and leaving are a station's, not a unit's (and with them the counts a join or a
    // leave asks of the others): a long batch spreads them thin, a short one is judged by them.
    const double perUnit = static_cast<double>(total - others) / units;
    const bool longBatch = setup.unitsPerPort >= kLongBatch;
    std::printf("  %-34s %8.2f    %s (about %g a unit on a batch of %d units a port or more)\n",
                "statements a unit, joining aside", perUnit,
                !longBatch                   ? "not judged"
                : perUnit <= kStatementsRoom ? "ok"
                                             : "OVER",
                kStatementsTarget, kLongBatch);
    met = (!longBatch || perUnit <= kStatementsRoom) && met;
    std::printf("  statements (one round trip each) %lld, %.2f a unit:\n", total,
                static_cast<double>(total) / units);
    for (const StatementCount& group : groups) {
        std::printf("    %-34s %5lld  %5.2f a unit", group.what, group.calls,
                    static_cast<double>(group.calls) / units);
        if (std::string(group.what) == "claims") {
            std::printf("  (%lld found a unit, %lld none)", group.rows, group.calls - group.rows);
        }
        std::printf("\n");
    }
    std::printf("    %-34s %5lld  %5.2f a unit\n", "joining, the tables, leaving", others,
                static_cast<double>(others) / units);
    return met;
}

bool MeasureSqliteStation(const FloorBenchSetup& setup) {
    const int units = kPortsPerStation * setup.unitsPerPort;
    std::printf("station on SQLite (1 station of %d ports, %d units), for comparison\n",
                kPortsPerStation, units);
    RunFolder folder;
    if (!folder.Made() || !folder.WriteBatch(setup.unitsPerPort)) {
        std::fprintf(stderr, "telikon-bench: cannot write the batch\n");
        return false;
    }
    const Run alone =
        RunStations(setup, folder, (folder.path() / "alone.sqlite").string(), 1, 1, false);
    if (!alone.ok) {
        std::fprintf(stderr, "telikon-bench: one port alone: %s\n", alone.failure.c_str());
        return false;
    }
    const fs::path journal = folder.path() / "station.sqlite";
    if (!folder.WriteBatch(units)) {
        std::fprintf(stderr, "telikon-bench: cannot write the batch\n");
        return false;
    }
    const Run station = RunStations(setup, folder, journal.string(), 1, kPortsPerStation, false);
    if (!station.ok) {
        std::fprintf(stderr, "telikon-bench: the station: %s\n", station.failure.c_str());
        return false;
    }
    JournalCount count;
    if (!CountSqlite(journal, count)) {
        std::fprintf(stderr, "telikon-bench: cannot read the station's journal\n");
        return false;
    }
    PrintRun("one port alone", alone);
    PrintRun("the batch", station);
    const bool met = Compare(alone, station, count, units, kPortsPerStation, setup);
    return PrintEnd(station) && met;
}

// Real-time priority for this thread and every process it starts from now on (the policy goes
// with fork and exec), until the scope ends; whether it was allowed.
class RealtimeScope {
  public:
    explicit RealtimeScope(bool wanted) {
        sched_param priority{};
        priority.sched_priority = 10;
        active_ = wanted && ::sched_setscheduler(0, SCHED_FIFO, &priority) == 0;
    }
    ~RealtimeScope() {
        if (active_) {
            sched_param normal{};
            ::sched_setscheduler(0, SCHED_OTHER, &normal);
        }
    }
    RealtimeScope(const RealtimeScope&) = delete;
    RealtimeScope& operator=(const RealtimeScope&) = delete;
    bool active() const { return active_; }

  private:
    bool active_ = false;
};

}  // namespace

bool MeasureFloor(const FloorBenchSetup& setup) {
    const RealtimeScope realtime(setup.realtime);
    std::printf("(the stations, the emulators and the database at %s priority)\n",
                realtime.active() ? "real-time"
                : setup.realtime  ? "normal (real-time not allowed)"
                                  : "normal");
    const bool floor = MeasurePostgresFloor(setup);
    if (!setup.windowsTool.empty()) {
        return floor;
    }
    return MeasureSqliteStation(setup) && floor;
}

}  // namespace telikon::bench
