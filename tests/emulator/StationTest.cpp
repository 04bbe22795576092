// telikon station against several emulators, each on its own pseudo-terminal and playing a bench
// where the operator swaps modules once they are programmed and read back.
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
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ConfigFile.h"
#include "EmulatorProcess.h"
#include "ImageLayout.h"
#include "TakePostgresServer.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::emulator {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::RunTool;
using test::ShellQuoted;
using test::TempDir;
using test::ToolRun;

// Four units that differ in every field the table sets.
constexpr const char* kUnits =
    "unit;phone1;pin;sms_report;t1_low\n"
    "A-01;+48600100201;1001;Raport A-01;-5\n"
    "A-02;600100202;1002;Raport A-02;-6\n"
    "A-03;600100203;1003;Żółta łódź A-03;-7\n"
    "A-04;600100204;1004;Raport A-04 $170;-8\n";

// The Windows build under Wine, when one is given.
const char* WindowsTool() {
    const char* tool = std::getenv("TELIKON_WINDOWS_TOOL");
    return tool != nullptr && *tool != '\0' ? tool : nullptr;
}

class Station : public ::testing::Test {
  protected:
    void SetUp() override {
        templateImage_ = ConfigImage{};
        for (std::size_t i = 0; i < templateImage_.size(); ++i) {
            templateImage_[i] = static_cast<std::uint8_t>(i * 7 + 3);
        }
        ASSERT_TRUE(WriteConfigFile(dir_ / "site.tkn", templateImage_).ok());
        test::WriteBytes(dir_ / "units.csv", {kUnits, kUnits + std::strlen(kUnits)});
    }

    // An emulator whose taken-off modules are dumped to bench-<n>/; the port to give the tool.
    std::string AddBench(std::vector<std::string> args = {}) {
        const fs::path folder = dir_ / ("bench-" + std::to_string(benches_.size() + 1));
        fs::create_directory(folder);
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
    ToolRun Tool(const std::vector<std::string>& args, const std::string& limit = "") {
        if (const char* windows = WindowsTool()) {
            std::string environment;
            for (const auto& [name, device] : comPorts_) {
                environment += name + "=" + ShellQuoted(device) + " ";
            }
            ToolRun run = RunTool(windows, dir_, args, environment + limit);
            run.out = test::UnixLines(run.out);
            run.err = test::UnixLines(run.err);
            return run;
        }
        return RunTool(TELIKON_EXECUTABLE, dir_, args, limit);
    }

    std::vector<std::string> StationArgs(const std::vector<std::string>& ports) const {
        std::vector<std::string> args{"station",   "--template", "site.tkn", "--units",
                                      "units.csv", "--journal",  journal_};
        for (const std::string& port : ports) {
            args.insert(args.end(), {"--port", port});
        }
        return args;
    }

    ToolRun RunStation(const std::vector<std::string>& ports) {
        return Tool(StationArgs(ports), "timeout 150");
    }

    // Every attempt recorded so far; none while the station has not yet made its journal.
    nlohmann::json Journal() {
        const ToolRun run = Tool({"journal", "--json", journal_});
        if (run.code != 0) {
            return nlohmann::json::array();
        }
        return nlohmann::json::parse(run.out, nullptr, false);
    }

    std::map<std::string, int> Outcomes(const nlohmann::json& journal, const std::string& outcome) {
        std::map<std::string, int> units;
        for (const auto& attempt : journal) {
            if (attempt["outcome"] == outcome) {
                ++units[attempt["unit"].get<std::string>()];
            }
        }
        return units;
    }

    // The station started in the background, in a process group of its own so that it can be
    // killed whole (under Wine the station is a process below the one started here). Its
    // standard output goes to station.out.
    pid_t StartStation(const std::vector<std::string>& ports) {
        // Everything the child needs is made before the fork: other threads may hold the
        // allocator's lock at that moment.
        const std::vector<std::string> args = StationArgs(ports);
        const char* program = WindowsTool() != nullptr ? WindowsTool() : TELIKON_EXECUTABLE;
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
        const std::string out = (dir_ / "station.out").string();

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
        for (const auto& entry : fs::directory_iterator("/proc")) {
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

    // Waits for a started station to end; its exit status, -1 when it did not exit.
    int Reap(pid_t station) {
        int status = 0;
        ::waitpid(station, &status, 0);
        std::erase(started_, station);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void TearDown() override {
        // A case that stopped early leaves no station behind on its benches.
        for (const pid_t station : std::vector<pid_t>(started_)) {
            ::kill(-station, SIGKILL);
            Reap(station);
        }
    }

    TempDir dir_;
    std::string journal_ = "journal.sqlite";  // or a PostgreSQL URI
    ConfigImage templateImage_{};
    std::vector<std::unique_ptr<EmulatorProcess>> benches_;
    std::vector<std::pair<std::string, std::string>> comPorts_;  // TELIKON_COMn, its device
    std::vector<pid_t> started_;
};

TEST_F(Station, ProgramsEveryUnitOnceWhileAFailingPortGoesOn) {
    const std::string p1 = AddBench();
    const std::string p2 = AddBench();
    // Block 2 never verifies on this bench: its unit fails there and goes to another port.
    const std::string p3 = AddBench({"--fault", "ignore-write:130"});

    ToolRun run = RunStation({p1, p2, p3});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("programmed 4 of 4, failed 0"), std::string::npos) << run.out;

    const nlohmann::json journal = Journal();
    const std::map<std::string, int> once{{"A-01", 1}, {"A-02", 1}, {"A-03", 1}, {"A-04", 1}};
    EXPECT_EQ(Outcomes(journal, "programmed"), once);
    int failures = 0;
    for (const auto& attempt : journal) {
        EXPECT_EQ(attempt["checksum"].get<std::string>().size(), 4u);
        EXPECT_TRUE(attempt["finished_at"].get<std::string>().ends_with("Z"));
        if (attempt["outcome"] == "programmed") {
            EXPECT_NE(attempt["port"], p3);
            EXPECT_EQ(attempt["version"], "TELIKv1.00");
        } else {
            ++failures;
            EXPECT_EQ(attempt["port"], p3);
            EXPECT_EQ(attempt["outcome"], "verification");
            EXPECT_EQ(attempt["message"], "Błąd weryfikacji 2");
        }
    }
    EXPECT_EQ(failures, 1);

    // Every module taken off the good benches holds the template with its unit's fields.
    int modules = 0;
    for (const char* bench : {"bench-1", "bench-2"}) {
        for (const auto& entry : fs::directory_iterator(dir_ / bench)) {
            ++modules;
            const std::vector<std::uint8_t> memory = ReadBytes(entry.path());
            ASSERT_EQ(memory.size(), 1024u);
            const std::string pin(memory.begin() + 6, memory.begin() + 10);
            const std::string unit = "A-0" + pin.substr(3);
            SCOPED_TRACE(unit);
            // The text and its end; the bytes after it keep the template's values.
            const std::string report = unit == "A-03"   ? "Zolta lodz A-03"
                                       : unit == "A-04" ? "Raport A-04 \xAA"
                                                        : "Raport " + unit;
            EXPECT_EQ(std::string(memory.begin() + field::kSmsReport,
                                  memory.begin() + field::kSmsReport + report.size() + 1),
                      report + '\0');
            EXPECT_EQ(static_cast<std::int8_t>(memory[field::kT1Low]), -4 - (pin[3] - '0'));
            // The journal kept what the module holds: the image it saves for the unit.
            const ToolRun saved =
                RunTool(TELIKON_EXECUTABLE, dir_,
                        {"journal", "journal.sqlite", "--unit", unit, "--save", unit + ".tkn"});
            ASSERT_EQ(saved.code, 0) << saved.err;
            ConfigImage kept{};
            ASSERT_EQ(ReadConfigFile(dir_ / (unit + ".tkn"), kept).code(), ReadResult::Accepted);
            for (std::size_t i = 3; i < 512; ++i) {
                const bool unitField = (i >= field::kPhone1 && i < field::kPhone1 + 10) ||
                                       (i >= 6 && i < 10) || i == field::kT1Low ||
                                       (i >= field::kSmsReport && i < field::kSmsReport + 40);
                const bool sent = i < 249 || i >= 480;
                if (!unitField && sent) {
                    ASSERT_EQ(memory[i], i == 4 || i == 5 ? 0 : templateImage_[i]) << i;
                }
                if (sent) {
                    ASSERT_EQ(kept[i], memory[i]) << i;
                }
            }
        }
    }
    EXPECT_EQ(modules, 4);

    // Again with the same journal: nothing left to do, no port touched.
    run = RunStation({p1, p2});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Journal().size(), journal.size());
}

// A spreadsheet on a Polish Windows saves plain CSV in Windows-1250: its letters reach the
// journal as they are and the module as the plain letters an SMS text keeps.
TEST_F(Station, ReadsATableSavedAsWindows1250) {
    const std::string units =
        "unit;sms_report\nKlatka \x8F;Po\xBF"
        "ar \xB3"
        "azienka\n";
    test::WriteBytes(dir_ / "units.csv", {units.begin(), units.end()});
    const ToolRun run = RunStation({AddBench()});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(run.out.starts_with("units.csv: read as Windows-1250\n")) << run.out;
    EXPECT_EQ(Outcomes(Journal(), "programmed"), (std::map<std::string, int>{{"Klatka Ź", 1}}));

    const std::vector<fs::path> modules{fs::directory_iterator(dir_ / "bench-1"), {}};
    ASSERT_EQ(modules.size(), 1u);
    const std::vector<std::uint8_t> memory = ReadBytes(modules.front());
    ASSERT_EQ(memory.size(), 1024u);
    const std::string report = "Pozar lazienka";
    EXPECT_EQ(std::string(memory.begin() + field::kSmsReport,
                          memory.begin() + field::kSmsReport + report.size() + 1),
              report + '\0');
}

TEST_F(Station, AKilledStationLeavesAJournalThatResumes) {
    const std::string port = AddBench();
    const pid_t station = StartStation({port});
    ASSERT_GT(station, 0);
    // Wait for the first unit, then try a second station on the same journal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Outcomes(Journal(), "programmed").empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_EQ(Outcomes(Journal(), "programmed").size(), 1u);
    const ToolRun second = RunStation({AddBench()});
    EXPECT_EQ(second.code, 1);
    EXPECT_NE(second.err.find("another station is using this journal now"), std::string::npos)
        << second.err;

    ::kill(-station, SIGKILL);
    Reap(station);

    const ToolRun resumed = RunStation({port});
    EXPECT_EQ(resumed.code, 0) << resumed.out << resumed.err;
    const std::map<std::string, int> once{{"A-01", 1}, {"A-02", 1}, {"A-03", 1}, {"A-04", 1}};
    EXPECT_EQ(Outcomes(Journal(), "programmed"), once);
}

// Ctrl-C once, as the operator presses it: the module under way is finished and recorded, no other
// is begun, and the exit status says not every unit was programmed.
TEST_F(Station, CtrlCFinishesTheModuleUnderWayAndBeginsNoOther) {
    const pid_t station = StartStation({AddBench()});
    ASSERT_GT(station, 0);
    // One port takes the units in the table's order: once A-02 shows, it is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (test::TextOf(dir_ / "station.out").find("A-02") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_NE(test::TextOf(dir_ / "station.out").find("A-02"), std::string::npos);
    const pid_t process = StationProcess(station);
    ASSERT_GT(process, 0);
    ::kill(process, SIGINT);

    EXPECT_EQ(Reap(station), 1) << test::TextOf(dir_ / "station.out");
    const nlohmann::json journal = Journal();
    EXPECT_EQ(journal.size(), 2u) << journal.dump();
    const std::map<std::string, int> finished{{"A-01", 1}, {"A-02", 1}};
    EXPECT_EQ(Outcomes(journal, "programmed"), finished);
}

// A journal in a PostgreSQL database: a refused password ends the start with one line and nothing
// made or sent; then a run records every unit once with the station's name, and the listing and a
// unit's image come from the database as from a file. The Windows build has no such journals.
TEST_F(Station, KeepsItsJournalInAPostgresDatabase) {
    const std::vector<std::string> ports{AddBench(), AddBench()};
    if (WindowsTool() != nullptr) {
        journal_ = "postgresql://station@/floor";
        const ToolRun run = RunStation(ports);
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("PostgreSQL journals are not available in this build"),
                  std::string::npos)
            << run.err;
        return;
    }
    test::PostgresServer* server = nullptr;
    TELIKON_TAKE_POSTGRES_SERVER(server);
    const std::string database = server->NewDatabase();

    journal_ = server->Uri(database, "station", "guess");
    const ToolRun refused = RunStation(ports);
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.find("password authentication failed") != std::string::npos &&
                refused.err.find('\n') + 1 == refused.err.size() &&
                refused.err.find("guess") == std::string::npos)
        << refused.err;
    EXPECT_TRUE(fs::is_empty(dir_ / "bench-1") && fs::is_empty(dir_ / "bench-2"));
    journal_ = server->Uri(database);
    const ToolRun empty = Tool({"journal", journal_});
    EXPECT_EQ(empty.code, 2);
    EXPECT_NE(empty.err.find("no station journal in this database"), std::string::npos)
        << empty.err;

    std::vector<std::string> args = StationArgs(ports);
    args.insert(args.end(), {"--station", "floor-1"});
    const ToolRun run = Tool(args, "timeout 150");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");

    const nlohmann::json journal = Journal();
    const std::map<std::string, int> once{{"A-01", 1}, {"A-02", 1}, {"A-03", 1}, {"A-04", 1}};
    EXPECT_EQ(Outcomes(journal, "programmed"), once);
    for (const auto& attempt : journal) {
        EXPECT_EQ(attempt["station"], "floor-1");
    }
    const ToolRun csv = Tool({"journal", journal_, "--csv"});
    EXPECT_EQ(csv.code, 0) << csv.err;
    EXPECT_TRUE(
        csv.out.starts_with("unit,port,device,by_id,adapter_serial,version,checksum,"
                            "started_at,finished_at,outcome,message,station\n\"A-0"))
        << csv.out;
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 5) << csv.out;

    const ToolRun saved = Tool({"journal", journal_, "--unit", "A-03", "--save", "A-03.tkn"});
    ASSERT_EQ(saved.code, 0) << saved.err;
    ConfigImage kept{};
    ASSERT_EQ(ReadConfigFile(dir_ / "A-03.tkn", kept).code(), ReadResult::Accepted);
    EXPECT_EQ(std::string(kept.begin() + 6, kept.begin() + 10), "1003");
    EXPECT_EQ(std::string(kept.begin() + field::kSmsReport, kept.begin() + field::kSmsReport + 16),
              std::string("Zolta lodz A-03\0", 16));
}

}  // namespace
}  // namespace telikon::emulator
