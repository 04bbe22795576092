// telikon-bench: times a send and a read against the module emulator over a pseudo-terminal and
// compares them with the least time the protocol itself allows.

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ConsoleLog.h"
#include "EmulatorFiles.h"
#include "EmulatorProcess.h"
#include "MessageBoxSink.h"
#include "ModuleOperations.h"
#include "SerialLink.h"

namespace telikon::bench {
namespace {

using emulator::TraceEntry;

// The protocol's own waits for a module that answers at once with a 10-byte version reply, in
// ms: every paced byte costs 10, every byte of "v" and of the restart 20, every drain on a quiet
// line 740 (its whole time-out), a read that gets all it asked for nothing.
constexpr double kPacedMs = 10;
constexpr double kPausedMs = 20;
constexpr double kDrainMs = 740;
constexpr double kFrameHeader = 5;

double ConnectMinimumMs() {
    return kDrainMs + kPausedMs;
}

double SendMinimumMs() {
    const double blockLengths[] = {125, 121, 32};
    double total = ConnectMinimumMs() + kDrainMs;  // block 1 drains before its write too
    for (double length : blockLengths) {
        total += (kFrameHeader + length) * kPacedMs + kDrainMs;  // write, drain
        total += kFrameHeader * kPacedMs + kDrainMs;             // read back, drain
    }
    return total + 5 * kPausedMs;  // restart
}

double ReadMinimumMs() {
    return ConnectMinimumMs() + 3 * (kDrainMs + kFrameHeader * kPacedMs);
}

class QuietLog final : public ConsoleLog {
  public:
    void ClearLogPane() override {}
    void SelectAllLogPane() override {}
    void AppendToLogPane(std::string_view text) override { log += text; }
    void EmptyLogString() override {}
    std::string log;
};

class CollectedMessages final : public MessageBoxSink {
  public:
    void ShowMessage(std::string_view text) override { messages += std::string(text) + "\n"; }
    std::string messages;
};

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Spacing, in ms, between consecutive bytes of the paced frames (block reads and writes).
std::vector<double> PacedSpacings(const std::vector<TraceEntry>& trace) {
    std::vector<double> spacings;
    for (std::size_t i = 1; i < trace.size(); ++i) {
        const auto& byte = trace[i];
        if ((byte.frame == 'r' || byte.frame == 'w') && byte.position > 0) {
            spacings.push_back((byte.timeUs - trace[i - 1].timeUs) / 1000.0);
        }
    }
    return spacings;
}

// Each spacing under 10 ms with the one before it: a late byte followed by one on time shows as
// a long spacing then a short one, which points at scheduling delay rather than at the pacing.
void ReportShortSpacings(const std::vector<TraceEntry>& trace) {
    double previous = 0;
    for (std::size_t i = 1; i < trace.size(); ++i) {
        const auto& byte = trace[i];
        if ((byte.frame != 'r' && byte.frame != 'w') || byte.position == 0) {
            previous = 0;
            continue;
        }
        const double spacing = (byte.timeUs - trace[i - 1].timeUs) / 1000.0;
        if (spacing < 10.0) {
            // Two spacings that still add up to 20 ms: the byte between them was late, and the
            // next one kept to a deadline counted from before that late byte's write.
            const bool lateByte = previous > 0 && previous + spacing >= 19.5;
            std::printf("    short: %.3f ms after a %.3f ms spacing ('%c' frame, byte %d)%s\n",
                        spacing, previous, byte.frame, byte.position,
                        lateByte ? ": the byte before was late" : "");
        }
        previous = spacing;
    }
}

struct Outcome {
    bool ok = false;
    double wallMs = 0;
    double cpuMs = 0;
    std::vector<double> spacings;
};

template <typename Operation>
bool Measure(const std::string& emulatorProgram, const char* name, double minimumMs,
             Operation operation) {
    emulator::EmulatorProcess module;
    std::string error;
    if (!module.Start(emulatorProgram, {"--quiet"}, error)) {
        std::fprintf(stderr, "telikon-bench: %s\n", error.c_str());
        return false;
    }
    // The emulator's time stamps are only as good as its wake-ups: on a busy machine a late
    // wake-up shows as a long spacing followed by a short one. Real-time priority (when allowed)
    // keeps the figures about the console's pacing rather than about the scheduler.
    sched_param priority{};
    priority.sched_priority = 10;
    const bool realtime = sched_setscheduler(module.Pid(), SCHED_FIFO, &priority) == 0;

    SerialLink link;
    QuietLog log;
    CollectedMessages messages;
    const PortName port = PortForDevice(module.PortPath());

    const double cpuBefore = CpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    const bool ok = operation(link, port, OperationUi{log, messages, nullptr});
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore)
            .count();
    const double cpuMs = (CpuSeconds() - cpuBefore) * 1000;

    const std::string tracePath = "/tmp/telikon-bench-trace-" + std::to_string(module.Pid());
    auto answer = module.Command("trace " + tracePath);
    std::ifstream file(tracePath);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::remove(tracePath.c_str());
    auto trace = emulator::ParseTrace(text);
    if (!ok || !answer || !trace) {
        std::fprintf(stderr, "telikon-bench: %s failed\n%s%s", name, log.log.c_str(),
                     messages.messages.c_str());
        return false;
    }
    auto spacings = PacedSpacings(*trace);
    std::sort(spacings.begin(), spacings.end());
    const double overPercent = (wallMs / minimumMs - 1) * 100;
    const double cpuPercent = cpuMs / wallMs * 100;
    const bool spacingOk = !spacings.empty() && spacings.front() >= 10.0;

    std::printf("%s  (emulator at %s priority)\n", name, realtime ? "real-time" : "normal");
    std::printf("  wall time      %9.1f ms   protocol minimum %9.1f ms   over it %+6.2f %%  %s\n",
                wallMs, minimumMs, overPercent, overPercent <= 3.0 ? "ok (<= 3 %)" : "OVER 3 %");
    std::printf("  CPU time       %9.1f ms   %.3f %% of wall time  %s\n", cpuMs, cpuPercent,
                cpuPercent < 2.0 ? "ok (< 2 %)" : "OVER 2 %");
    if (!spacings.empty()) {
        std::printf("  paced bytes    %zu spacings: min %.3f ms, median %.3f ms, max %.3f ms  %s\n",
                    spacings.size(), spacings.front(), spacings[spacings.size() / 2],
                    spacings.back(), spacingOk ? "ok (>= 10 ms)" : "SOONER THAN 10 ms");
        ReportShortSpacings(*trace);
    }
    return overPercent <= 3.0 && cpuPercent < 2.0 && spacingOk;
}

int Main(int argc, char** argv) {
    std::string emulatorProgram = TELIKON_EMULATOR_PROGRAM;
    if (argc == 3 && std::string(argv[1]) == "--emulator") {
        emulatorProgram = argv[2];
    } else if (argc != 1) {
        std::fprintf(stderr, "Usage: telikon-bench [--emulator PATH]\n");
        return 2;
    }

    ConfigImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    bool met = Measure(emulatorProgram, "send (3 blocks, verified, restart)", SendMinimumMs(),
                       [&](SerialLink& link, const PortName& port, OperationUi ui) {
                           return SendConfiguration(link, image, port, ui);
                       });
    met = Measure(emulatorProgram, "read (3 blocks)", ReadMinimumMs(),
                  [&](SerialLink& link, const PortName& port, OperationUi ui) {
                      return ReadConfiguration(link, image, port, ui, "");
                  }) &&
          met;
    std::printf("%s\n", met ? "all targets met" : "some targets missed");
    return met ? 0 : 1;
}

}  // namespace
}  // namespace telikon::bench

int main(int argc, char** argv) {
    return telikon::bench::Main(argc, argv);
}
