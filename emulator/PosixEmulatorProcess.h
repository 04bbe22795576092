#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace telikon::emulator {

// Runs the telikon-emulator program as a child process and talks to it through its standard
// input and output: for end-to-end tests and the benchmark.
class EmulatorProcess {
  public:
    EmulatorProcess() = default;
    // Ends a child that is still running (SIGTERM, then waits for it).
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts `program` with `args` and waits (at most 10 s) for the port path on its first line.
    // `quiet` sends the child's standard error to /dev/null.
    bool Start(const std::string& program, const std::vector<std::string>& args, std::string& error,
               bool quiet = true);

    // The device to open, as the emulator printed it.
    const std::string& PortPath() const { return portPath_; }

    // Sends one command line ("dump PATH", "trace PATH") and returns the emulator's answer line,
    // or nothing when none came within 10 s.
    std::optional<std::string> Command(const std::string& line);

    // Sends "quit" and waits for the exit status (-1 when it did not end within 10 s and had to
    // be killed).
    int Quit();

    // Waits up to `limit` for the child to end by itself; its exit status, or nothing.
    std::optional<int> WaitForExit(std::chrono::milliseconds limit);

    pid_t Pid() const { return pid_; }

  private:
    std::optional<std::string> ReadLine(std::chrono::milliseconds limit);
    void CloseDescriptors();

    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffered_;
    std::string portPath_;
};

}  // namespace telikon::emulator
