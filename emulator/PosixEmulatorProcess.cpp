/*
 * Runs the emulator as a child process and talks to it through its standard input and output.
 * Start spawns the program with a pipe on each stream and reads its first output line as the port
 * path. Command then sends one line and waits for one answer line, and Quit asks the child to end
 * and collects its exit status. ReadLine and WaitForExit both wait against a deadline, and
 * buffered_ carries output read past a newline into the next ReadLine. pid_ and the two
 * descriptors become -1 once the child is reaped or they are closed, which is how each method and
 * the destructor know what is left to do.
 */
#include "PosixEmulatorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The process environment, passed unchanged to the spawned program.
extern char** environ;

namespace telikon::emulator {
namespace {

// The longest wait for an answer line or for the child to exit.
constexpr std::chrono::milliseconds kAnswerLimit{10'000};

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Follows the shell convention: a normal exit gives its code, and a child killed by SIGKILL gives
// 128 + 9 = 137.
int ExitStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace

EmulatorProcess::~EmulatorProcess() {
    // A child still running is sent SIGTERM and killed if it has not exited within kAnswerLimit;
    // WaitForExit sets pid_ to -1 once the child is reaped.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        if (!WaitForExit(kAnswerLimit)) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    CloseDescriptors();
}

bool EmulatorProcess::Start(const std::string& program, const std::vector<std::string>& args,
                            std::string& error, bool quiet) {
    int input[2];
    int output[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child; the dup2 actions give the child its
    // own stdin and stdout, which do not carry that flag.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(output, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (quiet) {
        // With quiet, the child's per-frame reports on standard error are discarded.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // posix_spawn takes program as a path, with no PATH search, and the same text becomes the
    // child's argv[0].
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // Because the child's ends were closed just above, a read on fromChild_ reaches end of file
    // once the child exits instead of waiting out the deadline.
    toChild_ = input[1];
    fromChild_ = output[0];
    if (spawned != 0) {
        pid_ = -1;
        error = "cannot start " + program + ": " + std::strerror(spawned);
        CloseDescriptors();
        return false;
    }
    // The first line the child prints is the port path; if none comes, the child's exit status is
    // waited for up to a second to explain why.
    auto line = ReadLine(kAnswerLimit);
    if (!line || line->empty()) {
        auto status = WaitForExit(std::chrono::milliseconds(1000));
        error = program + " printed no port path" +
                (status ? " (exit status " + std::to_string(*status) + ")" : std::string());
        return false;
    }
    portPath_ = *line;
    return true;
}

std::optional<std::string> EmulatorProcess::Command(const std::string& line) {
    const std::string text = line + "\n";
    // Fails if the pipe is closed or the write is short; otherwise it waits for exactly one answer
    // line.
    if (toChild_ < 0 ||
        ::write(toChild_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        return std::nullopt;
    }
    return ReadLine(kAnswerLimit);
}

int EmulatorProcess::Quit() {
    if (pid_ <= 0) {
        return -1;
    }
    if (toChild_ >= 0) {
        // A failed write is not treated as an error here: the wait below and the SIGKILL after it
        // end the child anyway.
        [[maybe_unused]] auto ignored = ::write(toChild_, "quit\n", 5);
    }
    // Returns -1 when the child had to be killed or was already gone.
    if (auto status = WaitForExit(kAnswerLimit)) {
        return *status;
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

std::optional<int> EmulatorProcess::WaitForExit(std::chrono::milliseconds limit) {
    if (pid_ <= 0) {
        return std::nullopt;
    }
    const std::int64_t deadline = NowMs() + limit.count();
    while (true) {
        int status = 0;
        // WNOHANG lets the loop keep its own deadline; an error other than EINTR means the child
        // can no longer be waited for, so pid_ is dropped.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return ExitStatus(status);
        }
        if (done < 0 && errno != EINTR) {
            pid_ = -1;
            return std::nullopt;
        }
        if (NowMs() >= deadline) {
            return std::nullopt;
        }
        ::usleep(
            10'000);  // a child's exit is not pollable portably; check a hundred times a second
    }
}

std::optional<std::string> EmulatorProcess::ReadLine(std::chrono::milliseconds limit) {
    const std::int64_t deadline = NowMs() + limit.count();
    while (true) {
        // Bytes after the newline stay in buffered_ for the next call.
        if (auto eol = buffered_.find('\n'); eol != std::string::npos) {
            std::string line = buffered_.substr(0, eol);
            buffered_.erase(0, eol + 1);
            return line;
        }
        const std::int64_t left = deadline - NowMs();
        if (fromChild_ < 0 || left <= 0) {
            return std::nullopt;
        }
        pollfd fd{fromChild_, POLLIN, 0};
        // A timeout or an interrupted poll loops back, and the deadline check above ends the wait.
        if (::poll(&fd, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char chunk[256];
        const ssize_t n = ::read(fromChild_, chunk, sizeof chunk);
        // End of file, or a read error other than EINTR, means no more lines will come.
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        buffered_.append(chunk, static_cast<std::size_t>(n));
    }
}

void EmulatorProcess::CloseDescriptors() {
    // Each descriptor is set to -1 once closed, so a second call does nothing.
    for (int* fd : {&toChild_, &fromChild_}) {
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
    }
}

}  // namespace telikon::emulator
