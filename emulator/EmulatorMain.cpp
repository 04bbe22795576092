// telikon-emulator: a TELIKON module on a pseudo-terminal, for tests, demos and training.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "AtomicFile.h"
#include "EmulatorFiles.h"
#include "EmulatorOptions.h"
#include "ModuleEmulator.h"
#include "PosixLineEndpoint.h"
#include "Texts.h"

namespace telikon::emulator {
namespace {

// Self-pipe: the handler writes the signal number into [1] and the loop polls [0], so a signal
// wakes poll without work in the handler.
int signalPipe[2] = {-1, -1};

extern "C" void OnSignal(int signalNumber) {
    // Only write is called here, and errno is restored because the signal may interrupt code that
    // is about to read it.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] auto ignored = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

std::int64_t MonotonicUs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Example: 3 s and 500000 ns give 3000500 µs; the monotonic clock does not jump when the wall
    // clock is set.
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

// Catches SIGINT, SIGTERM and SIGHUP and ignores SIGPIPE, so a write to a closed line fails with
// an error instead of ending the process; false with error set when the pipe cannot be made.
bool InstallSignalHandlers(std::string& error) {
    if (::pipe(signalPipe) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Non-blocking so the handler never stalls on a full pipe, and close-on-exec so no child
    // inherits it.
    for (int fd : signalPipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // sa_flags stays zero, so without SA_RESTART a signal interrupts poll with EINTR; the loop
    // then polls again and finds the pipe readable.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signalNumber, &action, nullptr);
    }
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}

class EmulatorProgram {
  public:
    // `freshModule` makes the module an operator puts on the bench (--swap-modules).
    EmulatorProgram(const EmulatorOptions& options, ModuleEmulator& module, LineEndpoint& line,
                    std::function<ModuleEmulator()> freshModule)
        : options_(options), module_(module), line_(line), freshModule_(std::move(freshModule)) {}

    // Serves the line until quit, a signal or a hang-up. False when the line failed.
    bool Run() {
        // Standard input is polled until end of file; a partial command line waits in stdinBuffer
        // for its newline.
        bool stdinOpen = true;
        std::string stdinBuffer;
        while (true) {
            // Each pass sends due replies, lets the swap logic act, then waits; PollTimeoutMs
            // keeps the wait short enough for the next due reply or plug-back.
            if (!SendDueReplies()) {
                return false;
            }
            SwapModules();
            ReleaseLeftoverExclusiveMode(line_);
            // poll ignores a negative fd, which is how stdin drops out once closed.
            pollfd fds[3] = {{signalPipe[0], POLLIN, 0}, {line_.fd, POLLIN, 0}, {-1, POLLIN, 0}};
            // POLLOUT is asked for only while a write would block; otherwise a writable line would
            // wake poll at once and spin.
            if (blockedOnWrite_) {
                fds[1].events |= POLLOUT;
            }
            if (stdinOpen) {
                fds[2].fd = STDIN_FILENO;
            }
            if (::poll(fds, 3, PollTimeoutMs()) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Report(std::string("poll: ") + std::strerror(errno));
                return false;
            }
            // A signal wins over anything else ready in the same pass and counts as a normal end.
            if (fds[0].revents != 0) {
                Report(Tr("stopped by a signal"));
                return true;
            }
            if (fds[1].revents & POLLOUT) {
                blockedOnWrite_ = false;
            }
            if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
                if (!ReadLine()) {
                    return false;
                }
                if (module_.HungUp()) {
                    CloseLine(line_);
                    Report(Tr("line hung up on purpose"));
                    return true;
                }
            }
            if (fds[2].revents != 0) {
                char buffer[512];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0) {
                    // End of file or a real error stops polling stdin; EINTR and EAGAIN keep it.
                    stdinOpen = n < 0 && (errno == EINTR || errno == EAGAIN);
                    continue;
                }
                stdinBuffer.append(buffer, static_cast<std::size_t>(n));
                for (auto eol = stdinBuffer.find('\n'); eol != std::string::npos;
                     eol = stdinBuffer.find('\n')) {
                    std::string command = stdinBuffer.substr(0, eol);
                    stdinBuffer.erase(0, eol + 1);
                    // quit ends the program with success; commands after it in the same buffer are
                    // dropped.
                    if (!Command(command)) {
                        return true;
                    }
                }
            }
        }
    }

  private:
    // False when the line is gone for good.
    bool ReadLine() {
        std::uint8_t buffer[512];
        while (true) {
            // Reads until EAGAIN, so each pass drains what poll reported.
            const ssize_t n = ::read(line_.fd, buffer, sizeof buffer);
            // Still read while unplugged so the bytes do not pile up on the line.
            if (n > 0 && unplugged_) {
                continue;  // nobody on the bench: the bytes go nowhere
            }
            if (n > 0) {
                EmulatorOutput out;
                module_.Receive({buffer, static_cast<std::size_t>(n)}, MonotonicUs(), out);
                for (const auto& event : out.events) {
                    Report(event);
                }
                for (auto& reply : out.replies) {
                    pending_.push_back(std::move(reply));
                }
                // On a deliberate hang-up reading stops at once; Run then checks HungUp and closes
                // the line.
                if (out.hangUp) {
                    return true;
                }
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                return true;
            }
            // Zero bytes means the other end closed the line.
            Report(n == 0 ? Tr("the line was closed")
                          : std::string("read: ") + std::strerror(errno));
            return false;
        }
    }

    // Only the front reply is written, and only once its time has come, so replies keep their
    // order and delay.
    bool SendDueReplies() {
        while (!pending_.empty() && !blockedOnWrite_ &&
               pending_.front().sendAtUs <= MonotonicUs()) {
            auto& bytes = pending_.front().bytes;
            const ssize_t n =
                ::write(line_.fd, bytes.data() + sentOfFront_, bytes.size() - sentOfFront_);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EAGAIN) {
                    // Now waiting for POLLOUT, which clears the flag in Run.
                    blockedOnWrite_ = true;
                    return true;
                }
                Report(std::string("write: ") + std::strerror(errno));
                return false;
            }
            // A partial write is remembered: if 4 bytes of a 10-byte reply go out, sentOfFront_ is
            // 4 and the next write sends the other 6.
            sentOfFront_ += static_cast<std::size_t>(n);
            if (sentOfFront_ == bytes.size()) {
                pending_.pop_front();
                sentOfFront_ = 0;
            }
        }
        return true;
    }

    // Idle, the loop still wakes now and then to free the port from a killed console.
    static constexpr int kIdleWakeMs = 500;

    // The operator's hands: takes a module off once it has been restarted and read back, and
    // puts a fresh one on after a while.
    void SwapModules() {
        if (options_.swapFolder.empty()) {
            return;
        }
        if (unplugged_) {
            if (MonotonicUs() >= plugBackAtUs_) {
                // Assigning through the reference replaces the module Main owns, so later dumps
                // and traces come from the new one.
                module_ = freshModule_();
                unplugged_ = false;
                Report(Tr("a fresh module is on the bench"));
            }
            return;
        }
        // Its last reply goes out first.
        if (module_.ReadBackAfterRestart() && pending_.empty()) {
            // Files are numbered from one: module-1.bin, module-2.bin and so on.
            const std::string path =
                options_.swapFolder + "/module-" + std::to_string(++swapped_) + ".bin";
            if (const std::string failure = WriteDump(path); !failure.empty()) {
                Report(failure);
            }
            // The module comes off even when its dump could not be written.
            unplugged_ = true;
            plugBackAtUs_ = MonotonicUs() + kAwayUs;
            Report(Format(Tr("module taken off, memory in %s"), path));
        }
    }

    static constexpr std::int64_t kAwayUs = 1'500'000;

    int PollTimeoutMs() const {
        if (unplugged_) {
            const std::int64_t waitUs = plugBackAtUs_ - MonotonicUs();
            // Rounded up so poll does not wake a fraction early and spin: 1500 µs left gives 2 ms.
            return waitUs <= 0 ? 0 : static_cast<int>((waitUs + 999) / 1000);
        }
        // Zero makes the next pass take the module off at once.
        if (module_.ReadBackAfterRestart() && !options_.swapFolder.empty() && pending_.empty()) {
            return 0;
        }
        if (pending_.empty() || blockedOnWrite_) {
            return kIdleWakeMs;
        }
        const std::int64_t waitUs = pending_.front().sendAtUs - MonotonicUs();
        return waitUs <= 0 ? 0 : static_cast<int>((waitUs + 999) / 1000);
    }

    // Handles one line of standard input; false for quit.
    bool Command(std::string line) {
        // Trailing CR and spaces are cut so CR LF input and stray blanks still parse.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        const auto space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        if (verb == "quit") {
            return false;
        }
        // dump or trace without a path falls through to the unknown-command answer; an empty line
        // gets no answer.
        if ((verb == "dump" || verb == "trace") && !argument.empty()) {
            const std::string failure = verb == "dump" ? WriteDump(argument) : WriteTrace(argument);
            Answer(failure.empty() ? (verb == "dump" ? "dumped " : "traced ") + argument
                                   : "error: " + failure);
        } else if (!verb.empty()) {
            Answer("error: unknown command '" + line + "' (dump PATH, trace PATH, quit)");
        }
        return true;
    }

    void Answer(const std::string& text) {
        // Flushed at once so a program driving stdin sees each answer as soon as the command is
        // done.
        std::fputs((text + "\n").c_str(), stdout);
        std::fflush(stdout);
    }

    void Report(const std::string& text) const {
        // Reports go to stderr and quiet silences them; answers to commands on stdout are always
        // written.
        if (!options_.quiet) {
            std::fputs(("telikon-emulator: " + text + "\n").c_str(), stderr);
        }
    }

  public:
    // Both return an empty string on success, else the file and why it was not written.
    std::string WriteDump(const std::string& path) const {
        // Dumps the current module's memory, which after a swap is the fresh one.
        return Written(path, WriteFileAtomically(path, module_.Memory()));
    }
    std::string WriteTrace(const std::string& path) const {
        const std::string text = FormatTrace(module_.Trace());
        return Written(
            path, WriteFileAtomically(
                      path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}));
    }

  private:
    static std::string Written(const std::string& path, const WriteStatus& status) {
        return status.ok() ? std::string() : path + ": " + status.reason();
    }

    const EmulatorOptions& options_;
    ModuleEmulator& module_;
    LineEndpoint& line_;
    std::deque<Reply> pending_;
    std::size_t sentOfFront_ = 0;
    bool blockedOnWrite_ = false;
    std::function<ModuleEmulator()> freshModule_;
    bool unplugged_ = false;
    std::int64_t plugBackAtUs_ = 0;
    int swapped_ = 0;
};

int Main(int argc, char** argv) {
    // Exit status 2 is for bad options or memory that will not load, 1 for failures once serving
    // starts.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    auto options = ParseEmulatorOptions(args, error);
    if (!options) {
        std::cerr << "telikon-emulator: " << error << "\n\n" << Tr(kEmulatorUsage);
        return 2;
    }
    if (options->help) {
        std::cout << Tr(kEmulatorUsage);
        return 0;
    }

    // Without a file the module starts from all-zero memory.
    ConfigImage memory{};
    if (!options->configFile.empty()) {
        error = LoadConfigMemory(options->configFile, memory);
    } else if (!options->imageFile.empty()) {
        error = LoadRawMemory(options->imageFile, memory);
    }
    if (!error.empty()) {
        std::cerr << "telikon-emulator: " << error << "\n";
        return 2;
    }

    if (!InstallSignalHandlers(error)) {
        std::cerr << "telikon-emulator: " << error << "\n";
        return 1;
    }
    LineEndpoint line;
    // Without a device a pseudo-terminal is made; its path is the first line on stdout so a caller
    // can connect to it.
    const bool opened = options->device.empty() ? OpenPseudoTerminal(line, error)
                                                : OpenSerialDevice(options->device, line, error);
    if (!opened) {
        std::cerr << "telikon-emulator: " << error << "\n";
        return 1;
    }
    std::fputs((line.path + "\n").c_str(), stdout);
    std::fflush(stdout);

    ModuleEmulator module(memory, options->versionText, options->faults, options->lineRate);
    // Each fresh module is made from the same arguments as the first.
    EmulatorProgram program(*options, module, line, [&] {
        return ModuleEmulator(memory, options->versionText, options->faults, options->lineRate);
    });
    if (!options->quiet) {
        std::string faults;
        for (const auto& fault : options->faults) {
            faults += " " + FormatFault(fault);
        }
        const std::string& source =
            !options->configFile.empty() ? options->configFile : options->imageFile;
        const std::string memoryText =
            source.empty() ? Tr("all zero") : Format(Tr("from %s"), source);
        const std::string serving =
            faults.empty()
                ? Format(Tr("serving %s, memory %s, version \"TELIKv%s\"; Ctrl-C ends"), line.path,
                         memoryText, options->versionText)
                : Format(Tr("serving %s, memory %s, version \"TELIKv%s\", faults:%s; Ctrl-C ends"),
                         line.path, memoryText, options->versionText, faults);
        std::fputs(("telikon-emulator: " + serving + "\n").c_str(), stderr);
    }
    // Trace and dump are written after the line is closed, also when serving failed; a failed
    // write turns the status to 1.
    const bool served = program.Run();
    CloseLine(line);

    int status = served ? 0 : 1;
    if (!options->tracePath.empty()) {
        if (auto failure = program.WriteTrace(options->tracePath); !failure.empty()) {
            std::cerr << "telikon-emulator: " << failure << "\n";
            status = 1;
        }
    }
    if (!options->dumpPath.empty()) {
        if (auto failure = program.WriteDump(options->dumpPath); !failure.empty()) {
            std::cerr << "telikon-emulator: " << failure << "\n";
            status = 1;
        }
    }
    return status;
}

}  // namespace
}  // namespace telikon::emulator

int main(int argc, char** argv) {
    return telikon::emulator::Main(argc, argv);
}
