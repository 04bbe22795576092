#pragma once

// The station's end-to-end tests: real telikon stations against emulators, each on its own
// pseudo-terminal and playing a bench where the operator swaps modules once they are programmed
// and read back.
//
// With TELIKON_WINDOWS_TOOL set (a program that runs telikon.exe under Wine) the same cases drive
// the Windows build, its ports numbered COMn with TELIKON_COMn naming the pseudo-terminals.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ConfigFile.h"
#include "PosixEmulatorProcess.h"
#include "PostgresServer.h"
#include "TakePostgresServer.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::emulator {

// The Windows build under Wine, when one is given.
inline const char* WindowsTool() {
    const char* tool = std::getenv("TELIKON_WINDOWS_TOOL");
    return tool != nullptr && *tool != '\0' ? tool : nullptr;
}

// Waits until `condition` holds, looking again every tenth of a second; whether it came to hold
// within `limit`.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The tests' PostgreSQL server as the tool under test reaches it, or the test ends as
// TELIKON_TAKE_POSTGRES_SERVER ends it: Windows programs under Wine cannot open the server's Unix
// socket, so with the Windows tool the server is the one that also takes TLS on the loopback.
#define TELIKON_TAKE_FLOOR_SERVER(server)                                                      \
    TELIKON_TAKE_POSTGRES_SERVER_FROM(server, WindowsTool() != nullptr                         \
                                                  ? ::telikon::test::PostgresServer::SharedTls \
                                                  : ::telikon::test::PostgresServer::Shared)

// A URI of that server for `role` with `password` on `database`: over TLS with the Windows tool,
// through the socket otherwise.
inline std::string FloorUri(const test::PostgresServer& server, const std::string& database,
                            const std::string& role = "station",
                            const std::string& password = test::PostgresServer::kStationPassword) {
    return WindowsTool() != nullptr ? server.TlsUri(database, role, password)
                                    : server.Uri(database, role, password);
}

// A folder with a template (site.tkn) in it, where the units table goes as units.csv, the
// journal as journal.sqlite unless a case sets another, and the benches the case adds.
class StationBench : public ::testing::Test {
  protected:
    void SetUp() override {
        templateImage_ = ConfigImage{};
        for (std::size_t i = 0; i < templateImage_.size(); ++i) {
            templateImage_[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        ASSERT_TRUE(WriteConfigFile(dir_ / "site.tkn", templateImage_).ok());
    }

    void WriteUnits(const std::string& table) {
        test::WriteBytes(dir_ / "units.csv", {table.begin(), table.end()});
    }

    // An emulator whose taken-off modules are dumped to bench-<n>/; the port to give the tool.
    std::string AddBench(std::vector<std::string> args = {}) {
        const std::filesystem::path folder =
            dir_ / ("bench-" + std::to_string(benches_.size() + 1));
        std::filesystem::create_directory(folder);
        args.insert(args.end(), {"--quiet", "--swap-modules", folder.string()});
        auto emulator = std::make_unique<EmulatorProcess>();
        std::string error;
        EXPECT_TRUE(emulator->Start(TELIKON_EMULATOR_PROGRAM, args, error)) << error;
        const std::string port = emulator->PortPath();
        benches_.push_back(std::move(emulator));
        if (WindowsTool() != nullptr) {
            // Wine takes a Unix path for a file; a numbered port is what a Windows user gives.
            const std::string number = "COM" + std::to_string(benches_.size());
            comPorts_.emplace_back("TELIKON_" + number, port);
            return number;
        }
        return port;
    }

    // Runs the tool in the test's folder; `limit` is a command put in front, such as a timeout.
    test::ToolRun Tool(const std::vector<std::string>& args, const std::string& limit = "") {
        if (const char* windows = WindowsTool()) {
            std::string environment;
            for (const auto& [name, device] : comPorts_) {
                environment += name + "=" + test::ShellQuoted(device) + " ";
            }
            test::ToolRun run = test::RunTool(windows, dir_, args, environment + limit);
            run.out = test::UnixLines(run.out);
            run.err = test::UnixLines(run.err);
            return run;
        }
        return test::RunTool(TELIKON_EXECUTABLE, dir_, args, limit);
    }

    std::vector<std::string> StationArgs(const std::vector<std::string>& ports) const {
        std::vector<std::string> args{"station",   "--template", "site.tkn", "--units",
                                      "units.csv", "--journal",  journal_};
        for (const std::string& port : ports) {
            args.insert(args.end(), {"--port", port});
        }
        return args;
    }

    test::ToolRun RunStation(const std::vector<std::string>& ports) {
        return Tool(StationArgs(ports), "timeout 150");
    }

    // Every attempt recorded so far; none while the station has not yet made its journal.
    nlohmann::json Journal() {
        const test::ToolRun run = Tool({"journal", "--json", journal_});
        if (run.code != 0) {
            return nlohmann::json::array();
        }
        return nlohmann::json::parse(run.out, nullptr, false);
    }

    static std::map<std::string, int> Outcomes(const nlohmann::json& journal,
                                               const std::string& outcome) {
        std::map<std::string, int> units;
        for (const auto& attempt : journal) {
            if (attempt["outcome"] == outcome) {
                ++units[attempt["unit"].get<std::string>()];
            }
        }
        return units;
    }

    // The device of a port AddBench gave: under Wine its COMn names one, for a Linux program
    // beside the Windows one.
    std::string Device(const std::string& port) const {
        for (const auto& [name, device] : comPorts_) {
            if (name == "TELIKON_" + port) {
                return device;
            }
        }
        return port;
    }

    // The station started in the background with `extra` after its ports, in a process group of
    // its own so that it can be killed whole (under Wine the station is a process below the one
    // started here). Its standard output goes to `output` in the test's folder. With `linux`, the
    // Linux program even when the Windows tool is given (its ports turned into their devices).
    pid_t StartStation(const std::vector<std::string>& ports,
                       const std::vector<std::string>& extra = {},
                       const std::string& output = "station.out", bool linux = false) {
        // Everything the child needs is made before the fork: other threads may hold the
        // allocator's lock at that moment.
        const bool windows = WindowsTool() != nullptr && !linux;
        std::vector<std::string> devices;
        for (const std::string& port : ports) {
            devices.push_back(windows ? port : Device(port));
        }
        std::vector<std::string> args = StationArgs(devices);
        args.insert(args.end(), extra.begin(), extra.end());
        const char* program = windows ? WindowsTool() : TELIKON_EXECUTABLE;
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        for (const auto& [name, device] : comPorts_) {
            variables.push_back(name + "=" + device);
        }
        std::vector<char*> envp;
        for (std::string& variable : variables) {
            envp.push_back(variable.data());
        }
        for (char** variable = environ; *variable != nullptr; ++variable) {
            envp.push_back(*variable);
        }
        envp.push_back(nullptr);
        const std::string out = (dir_ / output).string();

        const pid_t station = ::fork();
        if (station == 0) {
            ::setpgid(0, 0);
            const int devNull = ::open("/dev/null", O_RDWR);
            const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(devNull, 0);
            ::dup2(outFd, 1);
            ::dup2(devNull, 2);
            if (::chdir(dir_.path().c_str()) == 0) {
                ::execve(program, argv.data(), envp.data());
            }
            ::_exit(127);
        }
        if (station > 0) {
            ::setpgid(station, station);  // either side may come first
            started_.push_back(station);
        }
        return station;
    }

    // The station's own process: the one started, or under Wine the one its runner started.
    static pid_t StationProcess(pid_t started) {
        if (WindowsTool() == nullptr) {
            return started;
        }
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) {
                continue;  // not a process
            }
            // "pid (name) state parent ...": the name may hold blanks and parentheses.
            const std::string stat = test::TextOf(entry.path() / "stat");
            const auto nameEnd = stat.rfind(')');
            int parent = 0;
            if (nameEnd != std::string::npos &&
                std::sscanf(stat.c_str() + nameEnd + 1, " %*c %d", &parent) == 1 &&
                parent == started) {
                return static_cast<pid_t>(std::stoi(name));
            }
        }
        return -1;
    }

    // Waits for a started station to end; its exit status, -1 when it did not exit or was still
    // running after `limit` (it is then killed).
    int Reap(pid_t station, std::chrono::seconds limit = std::chrono::seconds(150)) {
        int status = 0;
        pid_t ended = 0;
        if (!WaitUntil([&] { return (ended = ::waitpid(station, &status, WNOHANG)) != 0; },
                       limit)) {
            ::kill(-station, SIGKILL);
            ::waitpid(station, &status, 0);
        }
        std::erase(started_, station);
        return ended == station && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void TearDown() override {
        // A case that stopped early leaves no station behind on its benches.
        for (const pid_t station : std::vector<pid_t>(started_)) {
            ::kill(-station, SIGKILL);
            Reap(station);
        }
    }

    test::TempDir dir_;
    std::string journal_ = "journal.sqlite";  // or a PostgreSQL URI
    ConfigImage templateImage_{};
    std::vector<std::unique_ptr<EmulatorProcess>> benches_;
    std::vector<std::pair<std::string, std::string>> comPorts_;  // TELIKON_COMn, its device
    std::vector<pid_t> started_;
};

}  // namespace telikon::emulator
