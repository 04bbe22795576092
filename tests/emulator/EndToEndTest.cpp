// The telikon tool against the emulator program over a real pseudo-terminal. Each test has its
// own emulator, pseudo-terminal and folder, so they run in parallel.
//
// With TELIKON_WINDOWS_TOOL set (to a program that runs telikon.exe under Wine, as
// scripts/wine-telikon.sh does) the same cases drive the Windows build instead.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "EmulatorFiles.h"
#include "ImageLayout.h"
#include "PosixEmulatorProcess.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::emulator {
namespace {

using test::ReadBytes;
using test::RunTool;
using test::ShellQuoted;
using test::TempDir;
using test::TextOf;
using test::ToolRun;

// The Windows build under Wine, when one is given.
const char* WindowsTool() {
    // An empty value counts as unset, just as an absent variable does.
    const char* tool = std::getenv("TELIKON_WINDOWS_TOOL");
    return tool != nullptr && *tool != '\0' ? tool : nullptr;
}

// Runs the tool in `dir`, stdout and stderr captured apart.
ToolRun Telikon(const TempDir& dir, const std::vector<std::string>& args,
                const std::string& environment = "") {
    // The Windows build's output is passed through test::UnixLines, so every test can compare
    // against the same expected text for both builds.
    if (const char* windows = WindowsTool()) {
        ToolRun run = RunTool(windows, dir, args, environment);
        run.out = test::UnixLines(run.out);
        run.err = test::UnixLines(run.err);
        return run;
    }
    return RunTool(TELIKON_EXECUTABLE, dir, args, environment);
}

// CPU time (user and system) of the finished child processes so far, in seconds.
double ChildCpuSeconds() {
    // RUSAGE_CHILDREN counts only children that have ended and been waited for. A caller therefore
    // takes the difference of two readings around a run to get that run's CPU time.
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    // For example, tv_sec 1 and tv_usec 250000 give 1.25 s.
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The search restarts one past each match, so overlapping matches count: "aa" occurs twice in
// "aaa".
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class EndToEnd : public ::testing::Test {
  protected:
    // The arguments are taken by value, so appending "--quiet" leaves the caller's vector alone. A
    // failed ASSERT returns only from this helper, not from the test, and leaves port_ empty.
    void StartEmulator(std::vector<std::string> args) {
        args.push_back("--quiet");
        std::string error;
        ASSERT_TRUE(emulator_.Start(TELIKON_EMULATOR_PROGRAM, args, error)) << error;
        port_ = emulator_.PortPath();
    }

    // The running emulator is asked over its command channel to dump its memory to a file, which
    // is then read back. A size mismatch is reported, but the copy is bounded by the smaller size,
    // so a short dump leaves the rest zero.
    ConfigImage Memory() {
        const auto path = dir_ / "memory.bin";
        EXPECT_EQ(emulator_.Command("dump " + path.string()), "dumped " + path.string());
        const auto bytes = ReadBytes(path);
        ConfigImage memory{};
        EXPECT_EQ(bytes.size(), memory.size());
        std::copy_n(bytes.begin(), std::min(bytes.size(), memory.size()), memory.begin());
        return memory;
    }

    // A trace that fails to parse is returned as an empty list.
    std::vector<TraceEntry> Trace() {
        const auto path = dir_ / "trace.txt";
        EXPECT_EQ(emulator_.Command("trace " + path.string()), "traced " + path.string());
        return ParseTrace(TextOf(path)).value_or(std::vector<TraceEntry>{});
    }

    // Because 13 is odd, i*13+1 modulo 256 takes each byte value exactly once in every run of 256
    // addresses, so neighbouring bytes differ. For example, address 4 holds 53 and address 5 holds
    // 66, both nonzero.
    static ConfigImage Distinct() {
        ConfigImage image{};
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(i * 13 + 1);
        }
        return image;
    }

    // Each test's own folder. The tool runs with it as the current folder, so relative names such
    // as "c.tkn" land here.
    TempDir dir_;
    EmulatorProcess emulator_;
    // Path of the emulator's pseudo-terminal, set once the start succeeds.
    std::string port_;
};

TEST_F(EndToEnd, SendLandsInTheModuleAndRestartsIt) {
    StartEmulator({});
    ConfigImage image = Distinct();
    ASSERT_TRUE(WriteConfigFile(dir_ / "c.tkn", image).ok());

    const ToolRun run = Telikon(dir_, {"send", "--port", port_, "c.tkn"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Otwarcie portu " + port_ +
                           "\nNawiązywanie połączenia...\n"
                           "Zapis bloku 1...\nWeryfikacja ...OK.\n"
                           "Zapis bloku 2...\nWeryfikacja ...OK.\n"
                           "Zapis bloku 3...\nWeryfikacja ...OK.\n"
                           "Ładowanie konfiguracji zakończone.\n"
                           "Restart modułu z nową konfiguracją...OK.\n");

    const ConfigImage memory = Memory();
    for (std::size_t i = 0; i < memory.size(); ++i) {
        // Only addresses 3..248 and 480..511 are written; the rest keep the emulator's starting
        // memory, all zero here. Within the written range, bytes 4 and 5 are expected as 0 rather
        // than the file's values.
        const bool written = (i >= 3 && i <= 248) || (i >= 480 && i <= 511);
        const std::uint8_t expected = !written ? 0 : (i == 4 || i == 5) ? 0 : image[i];
        ASSERT_EQ(memory[i], expected) << "address " << i;
    }
    const auto trace = Trace();
    ASSERT_GE(trace.size(), 5u);
    std::string tail;
    for (auto it = trace.end() - 5; it != trace.end(); ++it) {
        tail += static_cast<char>(it->byte);
    }
    EXPECT_EQ(tail, "x!!!\r");
}

// Verify must accept the file even though the module now holds 0 in bytes 4 and 5, where the file
// holds nonzero values.
TEST_F(EndToEnd, VerifyAfterASendFindsTheFile) {
    StartEmulator({});
    ConfigImage image = Distinct();  // bytes 4 and 5 not 0: the send clears them
    ASSERT_TRUE(WriteConfigFile(dir_ / "c.tkn", image).ok());
    ASSERT_EQ(Telikon(dir_, {"send", "--port", port_, "c.tkn"}).code, 0);

    const ToolRun run = Telikon(dir_, {"verify", "--port", port_, "c.tkn"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "Otwarcie portu " + port_ +
                  "\nNawiązywanie połączenia...\nOdczyt bloku 1...\nOdczyt bloku 2...\n"
                  "Odczyt bloku 3...\nOdczyt konfiguracji zakończony.\nThe module holds c.tkn.\n");
}

TEST_F(EndToEnd, VerifyListsTheFieldsAModuleHoldsOtherwise) {
    // Bytes 4 and 5 already 0: the file's checksum holds for the file as sent, and the module,
    // which keeps none, must not be said to differ in it.
    ConfigImage image = Distinct();
    image[4] = image[5] = 0;
    ASSERT_TRUE(WriteConfigFile(dir_ / "c.tkn", image).ok());
    ConfigImage memory = image;
    memory[1] ^= 0xFF;    // the module's own byte, never written
    memory[300] ^= 0xFF;  // neither written nor read
    // Of the four changes, only these two fall in compared fields. The file's value at kT1Low is
    // out of range and is reported with the value the editor would show.
    memory[field::kT1Low] = 20;
    memory[field::kSmsLimit] ^= 0x01;
    ASSERT_TRUE(WriteFileAtomically(dir_ / "module.bin", memory).ok());
    StartEmulator({"--image", (dir_ / "module.bin").string()});

    const ToolRun run = Telikon(dir_, {"verify", "--port", port_, "c.tkn"});
    // Exit code 1 means the module differs; stderr stays empty because this is a finding, not an
    // error.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "");
    const std::string read = "Odczyt konfiguracji zakończony.\n";
    const auto end = run.out.find(read);
    ASSERT_NE(end, std::string::npos) << run.out;
    const std::string report = run.out.substr(end + read.size());
    // Three lines after the read: one per differing field, each with " -> ", and the summary line.
    EXPECT_EQ(Count(report, "\n"), 3) << report;
    EXPECT_NE(report.find("-103 °C (poza -40...120, edytor pokaże 5) -> 20 °C\n"),
              std::string::npos)
        << report;  // the file's value first
    EXPECT_EQ(Count(report, " -> "), 2) << report;
    EXPECT_TRUE(report.ends_with("\nThe module differs from c.tkn in 2 fields.\n")) << report;
}

TEST_F(EndToEnd, VerifyWithoutAModuleFailsAsAReadDoes) {
    // With the "silent" fault the module never answers, so verify fails at connecting, before any
    // comparison.
    StartEmulator({"--fault", "silent"});
    ConfigImage image = Distinct();
    ASSERT_TRUE(WriteConfigFile(dir_ / "c.tkn", image).ok());
    const ToolRun run = Telikon(dir_, {"verify", "--port", port_, "c.tkn"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Brak połączenia.\n");
    EXPECT_EQ(run.out, "Otwarcie portu " + port_ +
                           "\nNawiązywanie połączenia...\nBrak połączenia z modułem.\n");
}

TEST_F(EndToEnd, ReadWithEepromSavesTheReadRangesAndTheDump) {
    const ConfigImage memory = Distinct();
    ASSERT_TRUE(WriteFileAtomically(dir_ / "module.bin", memory).ok());
    StartEmulator({"--image", (dir_ / "module.bin").string()});

    // Through the numbered port, as an installer would name it.
    const ToolRun run = Telikon(dir_, {"read", "--port", "COM4", "-o", "read.tkn", "--eeprom"},
                                "TELIKON_COM4=" + ShellQuoted(port_));
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "Otwarcie portu COM4\nNawiązywanie połączenia...\nOdczyt bloku 1...\n"
              "Odczyt bloku 2...\nOdczyt bloku 3...\nOdczyt konfiguracji zakończony.\n");

    ConfigImage image{};
    ASSERT_EQ(ReadConfigFile(dir_ / "read.tkn", image).code(), ReadResult::Accepted);
    const auto eeprom = ReadBytes(dir_ / "eeprom.bin");
    ASSERT_EQ(eeprom.size(), 512u);
    // The ranges read, 0..248 and 490..521, differ from the ranges a send writes. Bytes outside
    // them are 0 in the file, and eeprom.bin holds the first 512 bytes of the same image.
    for (std::size_t i = 0; i < 1022; ++i) {
        const bool read = i <= 248 || (i >= 490 && i <= 521);
        ASSERT_EQ(image[i], read ? memory[i] : 0) << "byte " << i;
        if (i < 512) {
            ASSERT_EQ(eeprom[i], image[i]) << "eeprom.bin byte " << i;
        }
    }
}

TEST_F(EndToEnd, ProgressBarOnATerminalLeavesTheLogIntact) {
    if (WindowsTool() != nullptr) {
        GTEST_SKIP() << "Wine gives a Windows program a pipe, not a console, for a terminal: "
                        "the bar is never drawn there";
    }
    // script(1) is needed; without it the test is skipped rather than failed.
    if (std::system("command -v script >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no script(1) to give the tool a terminal";
    }
    StartEmulator({});
    // script(1) runs the tool on a terminal of its own: stdout and stderr both go to it.
    const std::string inner =
        ShellQuoted(TELIKON_EXECUTABLE) + " read --port " + ShellQuoted(port_) + " -o read.tkn";
    // The options -q, -e and -c run the command quietly and return its exit status. The typescript
    // goes to /dev/null, while the terminal stream itself is redirected into the "screen" file.
    const std::string command = "cd " + ShellQuoted(dir_.path()) + " && script -qec " +
                                ShellQuoted(inner) + " /dev/null </dev/null >" +
                                ShellQuoted(dir_ / "screen") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    // Take away every bar (drawn as CR "[...] N %", wiped as CR ESC "[K") and the terminal's
    // CR before LF: what remains is the log, line for line. A bar must be wiped before any
    // text, or its tail would stay on the screen beside a shorter line.
    std::string screen = TextOf(dir_ / "screen");
    EXPECT_NE(screen.find("] 100 %"), std::string::npos) << screen;
    std::string log;
    bool barShown = false;
    int textOverBar = 0;
    // A small scanner over the screen bytes. A wipe clears the bar; a bar is skipped through its "
    // %"; any other byte while a bar is shown counts as text written over the bar.
    for (std::size_t i = 0; i < screen.size();) {
        if (screen.compare(i, 4, "\r\033[K") == 0) {
            barShown = false;
            i += 4;
        } else if (screen.compare(i, 2, "\r[") == 0) {
            barShown = true;
            i = screen.find(" %", i) + 2;
        } else {
            textOverBar += barShown ? 1 : 0;
            barShown = false;
            // The terminal writes each LF as CR LF; turning it back into LF makes the log
            // comparable with plain output.
            if (screen.compare(i, 2, "\r\n") == 0) {
                log += '\n';
                i += 2;
            } else {
                log += screen[i++];
            }
        }
    }
    EXPECT_EQ(textOverBar, 0);
    // The stream must end with a wipe, not with a bar still showing.
    EXPECT_FALSE(barShown) << "the bar stays after the tool ended";
    EXPECT_EQ(log, "Otwarcie portu " + port_ +
                       "\nNawiązywanie połączenia...\nOdczyt bloku 1...\nOdczyt bloku 2...\n"
                       "Odczyt bloku 3...\nOdczyt konfiguracji zakończony.\n");
}

TEST_F(EndToEnd, VersionShowsTheWholeReply) {
    StartEmulator({"--version-text", "2.1a"});
    const ToolRun run = Telikon(dir_, {"version", "--port", port_});
    EXPECT_EQ(run.code, 0) << run.err;
    // The reply is shown in full, including the "TELIK" prefix before the configured text.
    EXPECT_EQ(run.out, "Otwarcie portu " + port_ +
                           "\nNawiązywanie połączenia...\nWersja modułu : TELIKv2.1a\n");
}

TEST_F(EndToEnd, VerificationFailureStopsBeforeTheNextBlock) {
    ConfigImage image = Distinct();
    // The "ignore-write" fault at 0x10 keeps that byte from changing, so block 1 never verifies.
    StartEmulator({"--fault", "ignore-write:0x10"});
    ASSERT_TRUE(WriteConfigFile(dir_ / "c.tkn", image).ok());

    const ToolRun run = Telikon(dir_, {"send", "--port", port_, "c.tkn"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Błąd weryfikacji 1\n");
    // The tool writes block 1 four times, reports the retry each time, and then stops without
    // going on to block 2.
    EXPECT_EQ(Count(run.out, "Zapis bloku 1...\nWeryfikacja ...Ponowny zapis.\n"), 4);
    EXPECT_EQ(Count(run.out, "Zapis bloku 2"), 0);

    const ConfigImage memory = Memory();
    // Byte 0x0F was written and 0x10 was not, so the fault hits exactly the given address.
    EXPECT_EQ(memory[0x0F], image[0x0F]);
    EXPECT_EQ(memory[0x10], 0);
    EXPECT_EQ(memory[128], 0) << "block 2 was written";
    for (const auto& entry : Trace()) {
        ASSERT_NE(entry.frame, 'x') << "the module was restarted";
    }
}

TEST_F(EndToEnd, ReadWhoseDumpCannotBeWrittenFails) {
    StartEmulator({});
    // A non-empty folder named eeprom.bin cannot be replaced by the dump file, nor removed, so
    // writing the dump fails.
    std::filesystem::create_directories(dir_ / "eeprom.bin" / "inside");  // takes the dump's name
    const ToolRun run = Telikon(dir_, {"read", "--port", port_, "-o", "read.tkn", "--eeprom"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("Odczyt konfiguracji zakończony.\nNie można zapisać pliku eeprom.bin"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "telikon: eeprom.bin: the dump was not written in the current folder\n");
    // The read was saved before the dump failed, and its file is kept.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "read.tkn")) << "the read itself stands";
}

TEST_F(EndToEnd, ReadThatFailsSavesNothing) {
    // A failed read leaves neither the output file nor the dump behind.
    StartEmulator({"--fault", "bad-check"});
    const ToolRun run = Telikon(dir_, {"read", "--port", port_, "-o", "read.tkn", "--eeprom"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Błąd odczytu 1.\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "read.tkn"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "eeprom.bin"));
}

TEST_F(EndToEnd, ReadThatCannotBeSavedSaysSo) {
    // A folder where not even root may create a file.
    if (!std::filesystem::is_directory("/proc/self")) {
        GTEST_SKIP() << "no /proc";
    }
    StartEmulator({});
    // Nobody can create a file under /proc/self, so the save fails after a successful read.
    const ToolRun run = Telikon(dir_, {"read", "--port", port_, "-o", "/proc/self/read.tkn"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.out.find("Odczyt konfiguracji zakończony.\n"), std::string::npos);
    EXPECT_EQ(run.err.rfind("telikon: /proc/self/read.tkn: cannot save", 0), 0u) << run.err;
    // Exactly one line of error on stderr.
    EXPECT_EQ(Count(run.err, "\n"), 1) << run.err;
}

TEST_F(EndToEnd, SilentModuleFailsTheConnection) {
    StartEmulator({"--fault", "silent"});
    const ToolRun run = Telikon(dir_, {"version", "--port", port_});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Brak połączenia.\n");
    EXPECT_EQ(run.out, "Otwarcie portu " + port_ +
                           "\nNawiązywanie połączenia...\nBrak połączenia z modułem.\n");
}

TEST_F(EndToEnd, HangUpInTheMiddleOfASendFailsWithOneWriteError) {
    // The hang-up comes after 60 bytes, which is within the first block.
    StartEmulator({"--fault", "hangup:60"});  // in the middle of the first block
    ConfigImage image = Distinct();
    ASSERT_TRUE(WriteConfigFile(dir_ / "c.tkn", image).ok());

    // The tool is a finished child by the time of the second reading, so the difference is the CPU
    // time of this run.
    const double cpuBefore = ChildCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = Telikon(dir_, {"send", "--port", port_, "c.tkn"});
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double cpu = ChildCpuSeconds() - cpuBefore;
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(Count(run.err, "Write error\n"), 1) << run.err;
    EXPECT_EQ(Count(run.err, "Błąd weryfikacji 1\n"), 1) << run.err;
    // The emulator is expected to exit by itself with status 0 after the hang-up.
    EXPECT_EQ(emulator_.WaitForExit(std::chrono::seconds(5)), 0);
    // A dead line ends the send at once: no read waits out its time-out on it (the tries left
    // would take about a minute) and none returns at once in a loop (CPU as long as the wall).
    // Both bounds are several times what the tool needs, even under Wine on a loaded machine.
    EXPECT_LT(wall.count(), 30.0);
    EXPECT_LT(cpu, 6.0) << "wall " << wall.count() << " s";
    // These values go into the test report for later comparison.
    RecordProperty("wall_ms", static_cast<int>(wall.count() * 1000));
    RecordProperty("cpu_ms", static_cast<int>(cpu * 1000));
}

TEST_F(EndToEnd, BusyPortIsRefusedWithTheReason) {
    if (WindowsTool() != nullptr) {
        GTEST_SKIP() << "Wine opens a Unix device without looking at another program's lock or "
                        "exclusive mode, so a port held from Linux is not busy to it";
    }
    StartEmulator({});
    // The test holds an exclusive flock on the pseudo-terminal, so the tool's open must be
    // refused.
    const int holder = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const ToolRun run = Telikon(dir_, {"version", "--port", port_});
    ::close(holder);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Błąd otwarcia portu " + port_ + " !\n");
    EXPECT_EQ(
        run.out.rfind("Otwarcie portu " + port_ + "\nBłąd otwarcia portu " + port_ + " !\n", 0), 0u)
        << run.out;
    // Three lines: the opening message, the error, and one line with the reason.
    EXPECT_EQ(Count(run.out, "\n"), 3) << "one line with the reason";
    EXPECT_TRUE(Trace().empty()) << "nothing reached the module";
}

TEST_F(EndToEnd, PortLeftExclusiveByAKilledConsoleIsFreedAgain) {
    StartEmulator({});
    {
        // What a console killed in the middle of an operation leaves behind.
        const int fd = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
        ::close(fd);
    }
    bool freed = false;
    // The test polls up to 100 times, 50 ms apart (about 5 s in all), until a fresh open reports
    // exclusive mode as off. exclusive starts at 1, so a failed TIOCGEXCL counts as not freed.
    for (int i = 0; i < 100 && !freed; ++i) {
        const int fd = ::open(port_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        int exclusive = 1;
        freed = fd >= 0 && ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive == 0;
        if (fd >= 0) {
            ::close(fd);
        }
        if (!freed) {
            ::usleep(50'000);
        }
    }
    ASSERT_TRUE(freed) << "the port stayed exclusive";
    const ToolRun run = Telikon(dir_, {"version", "--port", port_});
    EXPECT_EQ(run.code, 0) << run.err;
}

TEST_F(EndToEnd, BadInputIsRefusedBeforeThePortIsTouched) {
    StartEmulator({});
    ConfigImage image = Distinct();
    ASSERT_TRUE(WriteConfigFile(dir_ / "bad.tkn", image).ok());
    {
        auto bytes = ReadBytes(dir_ / "bad.tkn");
        // Flipping one bit at byte 100 turns a valid file into one the tool must refuse.
        bytes[100] ^= 0x01;
        test::WriteBytes(dir_ / "bad.tkn", bytes);
    }
    // Each case must fail with exit code 2, print nothing on stdout and exactly one line on
    // stderr. The cases are a corrupt or missing file, port names COM0, COM10 and ttyS0, no port
    // at all, an output path in a missing folder, "." as output, and a read without -o.
    const std::vector<std::vector<std::string>> cases = {
        {"send", "--port", port_, "bad.tkn"},
        {"send", "--port", port_, "missing.tkn"},
        {"verify", "--port", port_, "bad.tkn"},
        {"send", "--port", "COM0", "bad.tkn"},
        {"version", "--port", "COM10"},
        {"version", "--port", "ttyS0"},
        {"version"},
        {"read", "--port", port_, "-o", "no/such/folder/x.tkn"},
        {"read", "--port", port_, "-o", "."},
        {"read", "--port", port_},
    };
    for (const auto& args : cases) {
        const ToolRun run = Telikon(dir_, args);
        EXPECT_EQ(run.code, 2) << args.back() << ": " << run.err;
        EXPECT_EQ(run.out, "") << args.back();
        EXPECT_EQ(Count(run.err, "\n"), 1) << args.back() << ": " << run.err;
    }
    // None of the cases sent a byte to the emulator.
    EXPECT_TRUE(Trace().empty()) << "nothing reached the module";
}

// The name goes from the command line to the file system and back to the output unchanged:
// on Windows it passes through the code page and UTF-16.
TEST_F(EndToEnd, ReadSavesUnderAPolishNameAndShowsIt) {
    const ConfigImage memory = Distinct();
    ASSERT_TRUE(WriteFileAtomically(dir_ / "module.bin", memory).ok());
    StartEmulator({"--image", (dir_ / "module.bin").string()});
    const std::string name = "zażółć gęślą.tkn";
    ToolRun run = Telikon(dir_, {"read", "--port", port_, "-o", name});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / name));
    ConfigImage image{};
    EXPECT_EQ(ReadConfigFile(dir_ / name, image).code(), ReadResult::Accepted);
    EXPECT_EQ(image[3], memory[3]);

    // By its whole path too, which on Windows CLI11 would take for an option "/tmp/...".
    for (const std::string& given : {name, (dir_ / name).string()}) {
        run = Telikon(dir_, {"show", given});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out.rfind("Plik: " + given + "\n", 0), 0u) << run.out;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    // Only the image and the new file may remain, so no temporary or misnamed file is left.
    EXPECT_EQ(names, (std::vector<std::string>{"module.bin", name}));
}

// The list is the machine's own (under Wine maybe none); both forms must agree and parse. Numbers
// are assigned on Linux only: on Windows an assignment is refused, whatever it names.
TEST_F(EndToEnd, PortsListsTheSameInBothFormsAndRefusesABadAssignment) {
    // Pointing XDG_CONFIG_HOME at the test folder makes any stored assignment land under
    // dir_/telikon, which is checked at the end.
    const std::string config = "XDG_CONFIG_HOME=" + ShellQuoted(dir_.path().string());
    const ToolRun listed = Telikon(dir_, {"ports"}, config);
    ASSERT_EQ(listed.code, 0) << listed.err;
    const ToolRun json = Telikon(dir_, {"ports", "--json"}, config);
    ASSERT_EQ(json.code, 0) << json.err;
    // With exceptions off, bad JSON yields a discarded value, which fails the is_array check
    // instead of throwing.
    const auto ports = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(ports.is_array()) << json.out;
    // The plain form has one line per port in the JSON array.
    EXPECT_EQ(Count(listed.out, "\n"), static_cast<int>(ports.size())) << listed.out;
    for (const auto& port : ports) {
        ASSERT_TRUE(port.at("device").is_string()) << port;
        EXPECT_TRUE(port.at("accessible").is_boolean()) << port;
        const std::string device = port.at("device");
        EXPECT_NE(listed.out.find("  " + device + "  "), std::string::npos) << listed.out;
        // Nothing redirects a number here: Windows' COMn is what opens it.
        if (WindowsTool() != nullptr && port.at("com").is_string()) {
            // Under Windows each device is the "\\.\" form of its COM name.
            EXPECT_EQ("\\\\.\\" + port.at("com").get<std::string>(), device);
        }
    }

    std::vector<std::vector<std::string>> refused = {
        {"ports", "assign", "COM1", (dir_ / "no-such-port").string()}};
    if (WindowsTool() != nullptr) {
        refused.push_back({"ports", "assign", "COM3", "\\\\.\\COM1"});
        refused.push_back({"ports", "unassign", "COM1"});
    }
    for (const auto& args : refused) {
        const ToolRun run = Telikon(dir_, args, config);
        // A refused assignment exits with 2, prints nothing on stdout and one line on stderr.
        EXPECT_EQ(run.code, 2) << args.back() << ": " << run.err;
        EXPECT_EQ(run.out, "") << args.back();
        EXPECT_EQ(Count(run.err, "\n"), 1) << args.back() << ": " << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "telikon")) << "nothing was stored";
}

TEST_F(EndToEnd, AbsentPortFailsCleanly) {
    // A path that does not exist fails at opening, with a single error line.
    const ToolRun run = Telikon(dir_, {"version", "--port", (dir_ / "no-such-port").string()});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(Count(run.err, "Błąd otwarcia portu"), 1);
}

}  // namespace
}  // namespace telikon::emulator

namespace telikon::emulator {
namespace {

TEST(EmulatorProgram, StartsFromAConfigFileAndDumpsOnTermination) {
    TempDir dir;
    ConfigImage image{};
    image[3] = 42;
    image[700] = 7;
    ASSERT_TRUE(WriteConfigFile(dir / "c.tkn", image).ok());  // also stores the checksum bytes
    EmulatorProcess emulator;
    std::string error;
    ASSERT_TRUE(
        emulator.Start(TELIKON_EMULATOR_PROGRAM,
                       {"--quiet", "--config", (dir / "c.tkn").string(), "--dump-on-exit",
                        (dir / "exit.bin").string(), "--trace", (dir / "trace.txt").string()},
                       error))
        << error;
    // "dump" without a path is refused with the list of accepted commands, and the emulator keeps
    // running.
    EXPECT_EQ(emulator.Command("dump"),
              "error: unknown command 'dump' (dump PATH, trace PATH, quit)");
    ::kill(emulator.Pid(), SIGTERM);
    EXPECT_EQ(emulator.WaitForExit(std::chrono::seconds(5)), 0);

    const auto dump = ReadBytes(dir / "exit.bin");
    ASSERT_EQ(dump.size(), image.size());
    EXPECT_TRUE(std::equal(dump.begin(), dump.end(), image.begin()));
    // value_or holds one entry, so a trace that fails to parse gives size 1 and fails the check;
    // only a readable, empty trace passes.
    EXPECT_EQ(ParseTrace(TextOf(dir / "trace.txt")).value_or(std::vector<TraceEntry>{{}}).size(),
              0u);
}

TEST(EmulatorProgram, RefusesBadStartingMemory) {
    TempDir dir;
    // A 512-byte image is too short, and 1024 bytes of value 1 do not form a valid config file.
    test::WriteBytes(dir / "short.bin", std::vector<std::uint8_t>(512, 1));
    test::WriteBytes(dir / "bad.tkn", std::vector<std::uint8_t>(1024, 1));
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"--image", (dir / "short.bin").string()},
                                               {"--config", (dir / "bad.tkn").string()},
                                               {"--config", (dir / "missing.tkn").string()},
                                               {"--fault", "loud"}}) {
        EmulatorProcess emulator;
        std::string error;
        EXPECT_FALSE(emulator.Start(TELIKON_EMULATOR_PROGRAM, args, error)) << args.back();
        // Each refusal is reported as exit status 2 in the start error.
        EXPECT_NE(error.find("exit status 2"), std::string::npos) << args.back() << ": " << error;
    }
}

}  // namespace
}  // namespace telikon::emulator
