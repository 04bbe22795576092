// telikon-bench: times a send and a read against the module emulator over a pseudo-terminal and
// compares them with the least time the protocol itself allows; then the journal at scale.

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Clock.h"
#include "EmulatorFiles.h"
#include "FloorBench.h"
#include "JournalBench.h"
#include "LocalWork.h"
#include "ModuleOperations.h"
#include "PosixEmulatorProcess.h"
#include "ProtocolMinimum.h"
#include "ReportBench.h"
#include "SerialLink.h"
#include "SerialPort.h"
#include "SqliteJournal.h"
#include "Station.h"
#include "UnitsTable.h"

namespace telikon::bench {
namespace {

using emulator::TraceEntry;

// Keeps the log and the alerts, shown only when an operation fails.
class CollectedEvents final : public OperationEvents {
  public:
    void LogStarted(LogStart) override {}
    void LogText(std::string_view text) override { log += text; }
    // Each alert gets a line of its own, while log text is appended as given, so its own line
    // breaks are kept.
    void Alert(std::string_view text) override { alerts += std::string(text) + "\n"; }
    std::string log;
    std::string alerts;
};

// The system's port, noting the time just before each byte that it then wrote, so the console's
// own spacing can be set beside the spacing the emulator saw.
class RecordingPort final : public SerialPort {
  public:
    // Each instance wraps a fresh system port. `writes` belongs to the caller, which must keep it
    // alive as long as the port.
    explicit RecordingPort(std::vector<std::int64_t>& writes)
        : inner_(MakeSystemSerialPort()), writes_(writes) {}

    PortOpenError Open(const std::string& device) override { return inner_->Open(device); }
    bool ReadSettings() override { return inner_->ReadSettings(); }
    bool WriteLineSettings(const LineSettings& settings) override {
        return inner_->WriteLineSettings(settings);
    }
    bool SetModemLines(bool dtr, bool rts) override { return inner_->SetModemLines(dtr, rts); }
    // The time is taken before the inner write, so it marks when the byte was handed over. A
    // failed write leaves no entry, so the i-th entry can be paired with the emulator's i-th
    // received byte.
    bool WriteByte(std::uint8_t value, std::chrono::milliseconds limit) override {
        const std::int64_t before = SystemClock().NowUs();
        const bool written = inner_->WriteByte(value, limit);
        if (written) {
            writes_.push_back(before);
        }
        return written;
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t count,
                     std::chrono::milliseconds timeout) override {
        return inner_->Read(buffer, count, timeout);
    }
    void Close() override { inner_->Close(); }

  private:
    std::unique_ptr<SerialPort> inner_;
    std::vector<std::int64_t>& writes_;
};

// User plus system time of this process alone (all its threads), not of the emulator child, so the
// CPU figures are the console side's cost only.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A byte of an 'r' or 'w' frame other than its first, so its gap to the byte before lies inside
// one frame.
bool IsPacedFollower(const TraceEntry& byte) {
    return (byte.frame == 'r' || byte.frame == 'w') && byte.position > 0;
}

// Spacing, in ms, between each byte of a paced frame (block read or write) and the byte before,
// by the times in `timesUs` (one per received byte), sorted.
std::vector<double> PacedSpacings(const std::vector<TraceEntry>& trace,
                                  const std::vector<std::int64_t>& timesUs) {
    std::vector<double> spacings;
    // Index i is paired with i-1 of the whole trace and with timesUs[i], so the times must line up
    // one for one with the trace. With times 0, 10200 and 20500 µs for positions 0, 1 and 2 of a
    // 'w' frame, the spacings are 10.2 and 10.3 ms.
    for (std::size_t i = 1; i < trace.size() && i < timesUs.size(); ++i) {
        if (IsPacedFollower(trace[i])) {
            spacings.push_back((timesUs[i] - timesUs[i - 1]) / 1000.0);
        }
    }
    // Sorted so the front is the least spacing, the back the greatest, and the middle the median.
    std::sort(spacings.begin(), spacings.end());
    return spacings;
}

void PrintSpacings(const char* label, const std::vector<double>& spacings) {
    if (spacings.empty()) {
        std::printf("  %-14s no paced bytes\n", label);
        return;
    }
    // For an even count, the median taken is the upper of the two middle values, e.g. index 2 of
    // four.
    std::printf("  %-14s %zu spacings: min %.3f ms, median %.3f ms, max %.3f ms\n", label,
                spacings.size(), spacings.front(), spacings[spacings.size() / 2], spacings.back());
}

// Runs `operation` once against a fresh emulator and judges it on three targets. The wall time
// must be within 1 % over `minimumMs`, this process's CPU must stay under 2 % of the wall time,
// and no paced byte may reach the emulator sooner than 10 ms after the byte before.
template <typename Operation>
bool Measure(const std::string& emulatorProgram, const char* name, double minimumMs,
             Operation operation) {
    emulator::EmulatorProcess module;
    std::string error;
    if (!module.Start(emulatorProgram, {"--quiet"}, error)) {
        std::fprintf(stderr, "telikon-bench: %s\n", error.c_str());
        return false;
    }
    // The emulator's time stamps are only as good as its wake-ups: real-time priority (when
    // allowed) keeps its own scheduling out of the figures.
    sched_param priority{};
    priority.sched_priority = 10;
    // When this is refused, e.g. without the privilege for SCHED_FIFO, the bench runs on and only
    // the report line says normal priority.
    const bool realtime = sched_setscheduler(module.Pid(), SCHED_FIFO, &priority) == 0;

    // Declared before the link so it outlives the link and every RecordingPort its factory makes,
    // all of which push into this one vector.
    std::vector<std::int64_t> writes;
    SerialLink link([&writes] { return std::make_unique<RecordingPort>(writes); }, SystemClock());
    CollectedEvents events;
    const PortName port = PortForDevice(module.PortPath());

    // Only the operation itself is timed; starting the emulator and fetching its trace fall
    // outside both figures.
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    const bool ok = operation(link, port, events);
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore)
            .count();
    const double cpuMs = (CpuSeconds() - cpuBefore) * 1000;

    // The emulator is asked to write its byte trace to a file named after its process id, which is
    // read and removed at once. If the command failed, `answer` is false and the check below fails
    // regardless of what the file held.
    const std::string tracePath = "/tmp/telikon-bench-trace-" + std::to_string(module.Pid());
    auto answer = module.Command("trace " + tracePath);
    std::ifstream file(tracePath);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::remove(tracePath.c_str());
    auto trace = emulator::ParseTrace(text);
    // Any of the three failing ends the measurement and prints the collected log and alerts, which
    // are otherwise never shown.
    if (!ok || !answer || !trace) {
        std::fprintf(stderr, "telikon-bench: %s failed\n%s%s", name, events.log.c_str(),
                     events.alerts.c_str());
        return false;
    }

    std::vector<std::int64_t> seenUs;
    for (const auto& entry : *trace) {
        seenUs.push_back(entry.timeUs);
    }
    const auto seen = PacedSpacings(*trace, seenUs);
    // The console's write times are classed by the emulator's trace entries, which assumes the
    // i-th write is the i-th byte received. The count check below decides whether these are
    // printed.
    const auto written = PacedSpacings(*trace, writes);
    // Both clocks are the machine's monotonic clock: the difference is the time a byte spent
    // between the console's write and the emulator's read.
    double worstDeliveryMs = 0;
    // Starts at 0, so a negative pairing never counts. For example, a byte written at 1000000 µs
    // and seen at 1000350 µs gives 0.35 ms.
    for (std::size_t i = 0; i < trace->size() && i < writes.size(); ++i) {
        worstDeliveryMs = std::max(worstDeliveryMs, (seenUs[i] - writes[i]) / 1000.0);
    }

    // For example, 1010 ms against a 1000 ms minimum is +1.00 %, which still passes, and 15 ms of
    // CPU over 1000 ms of wall time is 1.5 %, which also passes.
    const double overPercent = (wallMs / minimumMs - 1) * 100;
    const double cpuPercent = cpuMs / wallMs * 100;
    // With no paced byte at all, this fails rather than passes.
    const bool spacingOk = !seen.empty() && seen.front() >= 10.0;

    std::printf("%s  (emulator at %s priority)\n", name, realtime ? "real-time" : "normal");
    std::printf("  wall time      %9.1f ms   protocol minimum %9.1f ms   over it %+6.2f %%  %s\n",
                wallMs, minimumMs, overPercent, overPercent <= 1.0 ? "ok (<= 1 %)" : "OVER 1 %");
    std::printf("  CPU time       %9.1f ms   %.3f %% of wall time  %s\n", cpuMs, cpuPercent,
                cpuPercent < 2.0 ? "ok (< 2 %)" : "OVER 2 %");
    PrintSpacings("seen by module", seen);
    std::printf("  %-14s %s\n", "",
                spacingOk ? "ok (none sooner than 10 ms)" : "SOONER THAN 10 ms");
    // The two timelines are paired only when every written byte was received. The as-written
    // spacings and the delivery delay are reported but do not enter the returned verdict.
    if (writes.size() == trace->size()) {
        PrintSpacings("as written", written);
        std::printf("  %-14s %s\n", "",
                    !written.empty() && written.front() >= 10.0 ? "ok (none sooner than 10 ms)"
                                                                : "SOONER THAN 10 ms");
        std::printf("  %-14s worst delay from write to the emulator's read: %.3f ms\n", "",
                    worstDeliveryMs);
    } else {
        std::printf("  %zu bytes written, %zu received: spacings as written not comparable\n",
                    writes.size(), trace->size());
    }
    return overPercent <= 1.0 && cpuPercent < 2.0 && spacingOk;
}

// Notes when the last unit ended (its attempt recorded), and shows nothing.
class EndsDisplay final : public station::StationDisplay {
  public:
    explicit EndsDisplay(std::chrono::steady_clock::time_point start) : start_(start) {}
    // The mutex guards the running maximum against concurrent calls, and only the Done and Failed
    // phases count as a unit's end.
    void Show(std::size_t, const station::PortState& state) override {
        if (state.phase == station::PortPhase::Done || state.phase == station::PortPhase::Failed) {
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                    .count();
            std::lock_guard lock(mutex_);
            lastEndedMs_ = std::max(lastEndedMs_, ms);
        }
    }
    void Tally(const station::UnitQueue::Counts&) override {}
    // Stays 0 when no port reached Done or Failed.
    double LastEndedMs() {
        std::lock_guard lock(mutex_);
        return lastEndedMs_;
    }

  private:
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    double lastEndedMs_ = 0;
};

// `ok` is set only once the station has run, so any set-up failure returns a run with ok false and
// every figure 0.
struct StationRun {
    bool ok = false;
    std::size_t programmed = 0;
    double wallMs = 0;      // from the start until the station ended
    double lastUnitMs = 0;  // when the last unit's attempt was recorded
    double cpuMs = 0;
};

// One unit on each of `benches` benches at once, on a station over SQLite.
StationRun RunStationOnBenches(const std::string& emulatorProgram, int benches) {
    StationRun run;
    // mkdtemp replaces the X's in place, so afterwards the array holds the folder's actual name.
    char folderPattern[] = "/tmp/telikon-bench-station-XXXXXX";
    if (::mkdtemp(folderPattern) == nullptr) {
        std::fprintf(stderr, "telikon-bench: cannot make a folder for the station\n");
        return run;
    }
    const std::filesystem::path folder = folderPattern;
    // Declared before the emulators and the journal so it is destroyed after them. The folder is
    // removed on every return, early ones included.
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } cleanup{folder};
    std::vector<std::unique_ptr<emulator::EmulatorProcess>> running;
    std::vector<PortName> ports;
    std::string table = "unit,phone1,pin\n";
    for (int i = 0; i < benches; ++i) {
        const auto dumps = folder / ("bench-" + std::to_string(i));
        std::filesystem::create_directory(dumps);
        auto bench = std::make_unique<emulator::EmulatorProcess>();
        std::string error;
        // Each emulator swaps modules with its own dump folder; a failed start abandons the run
        // with ok false.
        if (!bench->Start(emulatorProgram, {"--quiet", "--swap-modules", dumps.string()}, error)) {
            std::fprintf(stderr, "telikon-bench: %s\n", error.c_str());
            return run;
        }
        ports.push_back(PortForDevice(bench->PortPath()));
        running.push_back(std::move(bench));
        // Bench i yields the row U-i,60010020i,1000+i, e.g. U-3,600100203,1003 for bench 3, so
        // each unit has its own name, number and pin.
        table += "U-" + std::to_string(i) + ",60010020" + std::to_string(i) + "," +
                 std::to_string(1000 + i) + "\n";
    }
    std::unique_ptr<station::Journal> journal;
    if (const auto opened =
            station::OpenSqliteJournalForStation(folder / "journal.sqlite", journal);
        !opened.ok()) {
        std::fprintf(stderr, "telikon-bench: %s\n", opened.reason().c_str());
        return run;
    }
    station::StationSetup setup;
    const auto units = station::ReadUnitsTable(table, setup.templateImage).rows;
    station::JournalStatus read;
    station::LocalWork work(units, *journal, 3, read);
    if (!read.ok()) {
        std::fprintf(stderr, "telikon-bench: %s\n", read.reason().c_str());
        return run;
    }
    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    // The display starts from the same instant as the wall clock, so its last-end time and the
    // wall time share one origin.
    EndsDisplay display(wallBefore);
    setup.ports = ports;
    setup.work = &work;
    setup.display = &display;
    setup.clock = &SystemClock();
    const station::StationSummary summary = station::RunStation(setup);
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore)
            .count();
    run.cpuMs = (CpuSeconds() - cpuBefore) * 1000;
    run.lastUnitMs = display.LastEndedMs();
    run.programmed = summary.counts.programmed;
    run.ok = true;
    return run;
}

// Eight units on eight benches at once: each a send and its read-back, side by side, so the
// whole should take hardly longer than one unit on one bench alone, measured first in the same
// program (the protocol's minimum leaves out what every unit costs besides: the probes, the
// module's restart, the journal).
bool MeasureStation(const std::string& emulatorProgram) {
    constexpr int kBenches = 8;
    const StationRun alone = RunStationOnBenches(emulatorProgram, 1);
    // If the lone run failed, its result is copied into the batch, so the check below stops at
    // once without running eight benches.
    const StationRun batch = alone.ok ? RunStationOnBenches(emulatorProgram, kBenches) : alone;
    if (!batch.ok) {
        return false;
    }
    // For example, alone 4000 ms and batch 4060 ms gives +1.5 %, within 2 %. A batch ending at
    // 4060 ms with its last record at 4010 ms ends 50 ms after it, within 100 ms.
    const double overPercent = (batch.wallMs / alone.wallMs - 1) * 100;
    const double cpuPercent = batch.cpuMs / batch.wallMs * 100;
    const double endAfterMs = batch.wallMs - batch.lastUnitMs;
    // Requires exactly one unit programmed alone and all eight in the batch.
    const bool all =
        batch.programmed == static_cast<std::size_t>(kBenches) && alone.programmed == 1;
    std::printf("station (%d units on %d benches at once)\n", kBenches, kBenches);
    std::printf("  programmed     %zu of %d  %s\n", batch.programmed, kBenches,
                all ? "ok" : "MISSING");
    std::printf(
        "  wall time      %9.1f ms   one unit on one bench %9.1f ms   over it %+6.2f %%  %s\n",
        batch.wallMs, alone.wallMs, overPercent, overPercent <= 2.0 ? "ok (<= 2 %)" : "OVER 2 %");
    // One unit's protocol minimum is shown for reference only; it does not enter the verdict.
    std::printf("  one bench      %9.1f ms   one unit's minimum %9.1f ms   over it %+6.2f %%\n",
                alone.wallMs, UnitMinimumMs(), (alone.wallMs / UnitMinimumMs() - 1) * 100);
    std::printf(
        "  station ended  %9.1f ms   after the last unit's record at %.1f ms: %+.1f ms  %s\n",
        batch.wallMs, batch.lastUnitMs, endAfterMs,
        endAfterMs <= 100 ? "ok (<= 100 ms)" : "OVER 100 ms");
    std::printf("  CPU time       %9.1f ms   %.3f %% of wall time  %s\n", batch.cpuMs, cpuPercent,
                cpuPercent < 2.0 ? "ok (< 2 %)" : "OVER 2 %");
    return all && overPercent <= 2.0 && endAfterMs <= 100 && cpuPercent < 2.0;
}

// Parses the options, then either runs the one bench chosen by an --...-only flag or runs every
// measurement in turn. It returns 0 when all targets are met, 1 when some are missed and 2 on a
// usage error.
int Main(int argc, char** argv) {
    std::string emulatorProgram = TELIKON_EMULATOR_PROGRAM;
    bool journalOnly = false;
    bool floorOnly = false;
    bool reportOnly = false;
    FloorBenchSetup floor;
    floor.tool = TELIKON_TOOL_PROGRAM;
    floor.oneUnitMinimumMs = UnitMinimumMs();
    bool usage = false;
    // Parsing stops at the first bad argument. An option that takes a value but comes last falls
    // through to the usage branch.
    for (int i = 1; i < argc && !usage; ++i) {
        const std::string arg = argv[i];
        if (arg == "--emulator" && i + 1 < argc) {
            emulatorProgram = argv[++i];
        } else if (arg == "--journal-only") {
            journalOnly = true;
        } else if (arg == "--floor-only") {
            floorOnly = true;
        } else if (arg == "--report-only") {
            reportOnly = true;
        } else if (arg == "--normal-priority") {
            floor.realtime = false;
        } else if (arg == "--windows-tool" && i + 1 < argc) {
            floor.windowsTool = argv[++i];
            // --windows-tool implies --floor-only, so combining it with --journal-only or
            // --report-only is a usage error.
            floorOnly = true;
        } else if (arg == "--units-per-port" && i + 1 < argc) {
            // atoi gives 0 for a non-number, which the range check of 1 to 100 turns into a usage
            // error.
            floor.unitsPerPort = std::atoi(argv[++i]);
            usage = floor.unitsPerPort < 1 || floor.unitsPerPort > 100;
        } else {
            usage = true;
        }
    }
    // Adding the flags as integers counts how many --...-only flags were given; more than one is
    // refused.
    if (usage || journalOnly + floorOnly + reportOnly > 1) {
        std::fprintf(stderr,
                     "Usage: telikon-bench [--emulator PATH] [--journal-only | --floor-only | "
                     "--report-only] [--units-per-port N] [--normal-priority] "
                     "[--windows-tool PATH]\n");
        return 2;
    }
    // Set after parsing so that --emulator reaches the floor bench too.
    floor.emulator = emulatorProgram;
    if (journalOnly || floorOnly || reportOnly) {
        const bool met = journalOnly ? MeasureJournal(TELIKON_TOOL_PROGRAM)
                         : floorOnly ? MeasureFloor(floor)
                                     : MeasureReport(TELIKON_TOOL_PROGRAM);
        std::printf("%s\n", met ? "all targets met" : "some targets missed");
        return met ? 0 : 1;
    }

    // The same i*31+7 byte pattern the floor bench writes as its template.
    ConfigImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    bool met = Measure(emulatorProgram, "send (3 blocks, verified, restart)", SendMinimumMs(),
                       [&](SerialLink& link, const PortName& port, OperationEvents& events) {
                           return SendConfiguration(link, image, port, events).ok();
                       });
    // Each measurement is evaluated before `&& met`, so every bench still runs after an earlier
    // one has missed its targets.
    met = Measure(emulatorProgram, "read (3 blocks)", ReadMinimumMs(),
                  [&](SerialLink& link, const PortName& port, OperationEvents& events) {
                      return ReadConfiguration(link, image, port, events).result.ok();
                  }) &&
          met;
    met = MeasureStation(emulatorProgram) && met;
    met = MeasureFloor(floor) && met;
    met = MeasureJournal(TELIKON_TOOL_PROGRAM) && met;
    met = MeasureReport(TELIKON_TOOL_PROGRAM) && met;
    std::printf("%s\n", met ? "all targets met" : "some targets missed");
    return met ? 0 : 1;
}

}  // namespace
}  // namespace telikon::bench

int main(int argc, char** argv) {
    return telikon::bench::Main(argc, argv);
}
