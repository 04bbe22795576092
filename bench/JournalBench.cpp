/*
 * Measures the telikon program on a large journal against fixed targets. A SQLite journal of
 * kAttempts attempts is built in a temporary folder, and `telikon journal` runs over it as a child
 * in each output format. A station then starts over a generated units table, timed until its
 * resuming queue is built. The same start is repeated over a journal of the first table version,
 * which the station must upgrade first. Last, the units table is checked in this process. A missed
 * target does not stop the later steps; only a failure to build or write a file ends the run
 * early.
 */
#include "JournalBench.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "AttemptSchema.h"
#include "BenchJournals.h"
#include "ConfigFile.h"
#include "PosixChildren.h"
#include "TempFolder.h"
#include "UnitsTable.h"

namespace telikon::bench {
namespace {

// Targets: the listing rate in rows a second and peak memory in MB for `telikon journal`, start
// time and peak memory for a resuming station, and seconds for the in-process table check.
constexpr int kTableUnits = 100'000;
constexpr double kRowsPerSecondTarget = 500'000;
constexpr double kListingMbTarget = 32;
constexpr double kResumeSecondsTarget = 2;
constexpr double kResumeMbTarget = 64;
constexpr double kTableSecondsTarget = 1;
constexpr int kFirstVersion = 1;  // of the journal's table, before images were kept

// Zero-padded to seven digits, so names sort as their numbers do; unit 42 becomes U-0000042.
std::string UnitName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "U-%07d", number);
    return name;
}

// Attempt i is at unit i / 2: a failed verification, then the unit programmed. The journal is
// made as `version` of its table had it (images from the second on), in one transaction.
bool BuildJournal(const std::filesystem::path& path, int version) {
    // i counts the attempts produced so far; returning false once it reaches kAttempts ends the
    // batch.
    int i = 0;
    return MakeBenchJournal(path, version, [&](station::Attempt& attempt) {
        if (i == kAttempts) {
            return false;
        }
        attempt.unit = UnitName(i / 2);
        const bool programmed = i % 2 == 1;
        char port[32];
        // Eight ports in turn: attempt 5 goes to /dev/ttyUSB5, attempt 9 to /dev/ttyUSB1.
        std::snprintf(port, sizeof port, "/dev/ttyUSB%d", i % 8);
        attempt.port = attempt.device = port;
        attempt.byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10KZ3PQ-if00-port0";
        attempt.adapterSerial = "A10KZ3PQ";
        attempt.version = "TELIKv1.00";
        attempt.checksum = "3F2A";
        // Attempts start twelve seconds apart. The date fields use 30-day months and a 12-month
        // year, so second 2,592,000 falls on month 2, day 1, and the year never changes.
        const int seconds = i * 12;
        char started[32];
        char finished[32];
        std::snprintf(started, sizeof started, "2026-%02d-%02dT%02d:%02d:%02dZ",
                      1 + seconds / 2592000 % 12, 1 + seconds / 86400 % 30, seconds / 3600 % 24,
                      seconds / 60 % 60, seconds % 60);
        // Keeps the start text up to the colon after the minutes and sets the seconds to the
        // start's plus 11. Where that would wrap into the next minute it is clamped to 59, so a
        // finish never precedes its start: a start second of 55 would give 59 rather than 06.
        std::snprintf(finished, sizeof finished, "%.17s%02dZ", started,
                      (seconds + 11) % 60 < seconds % 60 ? 59 : (seconds + 11) % 60);
        attempt.startedAt = started;
        attempt.finishedAt = finished;
        attempt.outcome =
            programmed ? station::UnitOutcome::Programmed : station::UnitOutcome::Verification;
        // Only the failed attempts carry a message.
        attempt.message = programmed ? "" : "Błąd weryfikacji 2";
        ++i;
        return true;
    });
}

// 100,000 units, the first half of them programmed in the journal, the rest new to it.
std::string UnitsTableText() {
    std::string text = "unit,phone1,pin,sms_report,t1_low\n";
    // The table straddles the journal's last units. With 1,000,000 attempts the journal holds
    // units 0 to 499,999, first is 450,000, and the table runs from U-0450000 to U-0549999, so its
    // first 50,000 units are programmed ones. Pins cycle through 1000 to 9999 and t1_low through
    // -20 to 19.
    const int first = kAttempts / 2 - kTableUnits / 2;
    for (int i = 0; i < kTableUnits; ++i) {
        const std::string unit = UnitName(first + i);
        text += unit + ",+48600" + std::to_string(100000 + i) + "," +
                std::to_string(1000 + i % 9000) + ",Raport " + unit + "," +
                std::to_string(i % 40 - 20) + "\n";
    }
    return text;
}

// What StartStation learns from one station run; ok is true only when a tally line was seen and
// the child was reaped.
struct StationStart {
    bool ok = false;
    double seconds = 0;  // until its first tally: the table read, the journal open, the queue
    double cpuSeconds = 0;
    double peakMb = 0;
    std::string tally;
};

// Starts `telikon station` on a port that never opens, takes the time of its first tally line,
// which it prints once its queue is built, then stops it as one Ctrl-C does.
StationStart StartStation(const std::vector<std::string>& args) {
    StationStart run;
    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps the read end out of the child, while Spawn's dup2 places the write end on
    // the child's standard output, where it survives the exec.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return run;
    }
    const auto start = Clock::now();
    const pid_t pid = Spawn(args, pipeFds[1]);
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    ::close(pipeFds[1]);
    // The parent's write end was closed just above, so read returns 0 once the child has exited
    // and the loop ends.
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, static_cast<std::size_t>(got));
        // The tally counts only once its whole line has arrived, since a read may stop mid-line.
        // After the first match, later ones are ignored and SIGINT is sent once; reading goes on
        // until the child closes its output.
        const std::size_t tally = out.find("programmed ");
        if (run.tally.empty() && tally != std::string::npos &&
            out.find('\n', tally) != std::string::npos) {
            run.seconds = SecondsSince(start);
            run.tally = out.substr(tally, out.find('\n', tally) - tally);
            ::kill(pid, SIGINT);
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reaps the child and reports its own CPU time and peak RSS, not the bench's.
    if (::wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.cpuSeconds = CpuSecondsOf(usage);
    run.peakMb = usage.ru_maxrss / 1024.0;
    run.ok = !run.tally.empty();
    return run;
}

// A station resuming the units table of `folder` over `journal`, beside its targets.
bool MeasureResume(const std::string& tool, const std::filesystem::path& folder,
                   const std::filesystem::path& journal) {
    const StationStart resume =
        StartStation({tool, "station", "--template", (folder / "site.tkn").string(), "--units",
                      (folder / "units.csv").string(), "--journal", journal.string(), "--port",
                      (folder / "no-port").string()});
    // For example "programmed 50000 of 100000,"; the trailing comma stops a longer total from
    // matching as a prefix.
    const std::string expected = "programmed " + std::to_string(kTableUnits / 2) + " of " +
                                 std::to_string(kTableUnits) + ",";
    const bool counted = resume.ok && resume.tally.starts_with(expected);
    const bool quick = resume.seconds <= kResumeSecondsTarget;
    const bool lean = resume.peakMb <= kResumeMbTarget;
    std::printf("telikon station resuming %d units over that journal, until its queue is built\n",
                kTableUnits);
    std::printf(
        "  start  %6.2f s (CPU %5.2f s in all)  %s (<= %.0f s)   peak RSS %6.1f MB  %s (<= "
        "%.0f MB)   %s\n",
        resume.seconds, resume.cpuSeconds, Verdict(quick), kResumeSecondsTarget, resume.peakMb,
        Verdict(lean), kResumeMbTarget,
        counted ? "queue ok" : ("QUEUE WRONG: " + resume.tally).c_str());
    return counted && quick && lean;
}

}  // namespace

bool MeasureJournal(const std::string& tool) {
    const TempFolder made("journal");
    if (!made.Made()) {
        return false;
    }
    const std::filesystem::path& folder = made.path();
    const std::filesystem::path journal = folder / "journal.sqlite";
    const std::filesystem::path tablePath = folder / "units.csv";

    const auto buildStart = Clock::now();
    if (!BuildJournal(journal, station::LatestAttemptsVersion(station::JournalKind::Sqlite))) {
        return false;
    }
    const double buildSeconds = SecondsSince(buildStart);
    std::error_code error;
    const double fileMb = static_cast<double>(std::filesystem::file_size(journal, error)) / 1e6;
    std::printf("journal (%d attempts with images, built in %.1f s, %.0f MB)\n", kAttempts,
                buildSeconds, fileMb);

    bool met = true;
    // "text" is the default listing, run without a flag.
    for (const char* format : {"text", "--csv", "--json"}) {
        std::vector<std::string> args{tool, "journal"};
        if (std::string(format) != "text") {
            args.push_back(format);
        }
        args.push_back(journal.string());
        const ChildRun run = RunChild(args);
        if (!run.ok) {
            std::fprintf(stderr, "telikon-bench: telikon journal %s failed\n", format);
            met = false;
            continue;
        }
        // With 1,000,000 attempts, a listing that takes 2 s gives 500,000 rows/s, exactly the
        // target.
        const double rate = kAttempts / run.seconds;
        const bool fast = rate >= kRowsPerSecondTarget;
        const bool small = run.peakMb <= kListingMbTarget;
        std::printf(
            "  %-6s %6.2f s (CPU %5.2f s) %8.0f rows/s  %s (>= %.0f)   peak RSS %6.1f MB  "
            "%s (<= %.0f MB)\n",
            format, run.seconds, run.cpuSeconds, rate, Verdict(fast), kRowsPerSecondTarget,
            run.peakMb, Verdict(small), kListingMbTarget);
        met = met && fast && small;
    }

    const std::string table = UnitsTableText();
    // Written as bytes for the station to read; the same text is checked again in-process below.
    std::ofstream(tablePath, std::ios::binary) << table;
    // The station is given a template file made from a default-valued image.
    ConfigImage site{};
    if (!WriteConfigFile(folder / "site.tkn", site).ok()) {
        std::fprintf(stderr, "telikon-bench: cannot write the template\n");
        return false;
    }
    // MeasureResume comes before `&& met` so it runs even when an earlier target was missed.
    met = MeasureResume(tool, folder, journal) && met;

    // The same over a journal as the version before images wrote it: the station upgrades it
    // in place and indexes it before its queue is built.
    const std::filesystem::path earlier = folder / "earlier.sqlite";
    const auto earlierStart = Clock::now();
    if (!BuildJournal(earlier, kFirstVersion)) {
        return false;
    }
    std::printf("journal of the first version (%d attempts, no images, built in %.1f s, %.0f MB)\n",
                kAttempts, SecondsSince(earlierStart),
                static_cast<double>(std::filesystem::file_size(earlier, error)) / 1e6);
    met = MeasureResume(tool, folder, earlier) && met;

    const auto checkStart = Clock::now();
    // Read in this process rather than in a child, so the time covers only parsing and checking
    // text already in memory. It must give back every row with no problems.
    const station::UnitsTable checked = station::ReadUnitsTable(table, ConfigImage{});
    const double checkSeconds = SecondsSince(checkStart);
    const bool checkedOk = checked.problems.empty() && checked.rows.size() == kTableUnits;
    const bool checkQuick = checkSeconds < kTableSecondsTarget;
    std::printf("units table of %d rows\n", kTableUnits);
    std::printf("  check  %7.2f s  %s (< %.0f s)   %s\n", checkSeconds, Verdict(checkQuick),
                kTableSecondsTarget, checkedOk ? "rows ok" : "ROWS WRONG");
    return met && checkedOk && checkQuick;
}

}  // namespace telikon::bench
