// Several telikon stations, each with benches of its own, sharing one journal in a PostgreSQL
// database of the test's own server: the units split between them, a station killed in the middle
// of a unit, the server restarted under them. With the Windows tool, the Windows stations reach
// the server over TLS on the loopback, and Linux stations join them on the same floor.

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "StationBench.h"
#include "ToolRun.h"

namespace telikon::emulator {
namespace {

using std::chrono::seconds;

// What a station's output says of its attempts: the units it finished on each port, as the
// journal names the outcome, and the units it started and did not finish.
struct Shown {
    std::map<std::string, int> programmed;
    std::map<std::string, int> failed;
    std::set<std::string> unfinished;
};

// The lines of `units` are "<port>: <unit>: <state>", the port a device path and the unit without
// ": "; the others (the tally, a port waiting) say nothing of an attempt.
Shown ShownAttempts(const std::string& output, const std::set<std::string>& units) {
    Shown shown;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t portEnd = line.find(": ");
        const std::size_t unitEnd =
            portEnd == std::string::npos ? portEnd : line.find(": ", portEnd + 2);
        if (unitEnd == std::string::npos) {
            continue;
        }
        const std::string unit = line.substr(portEnd + 2, unitEnd - portEnd - 2);
        if (!units.contains(unit)) {
            continue;
        }
        const std::string state = line.substr(unitEnd + 2);
        if (state.starts_with("done")) {
            ++shown.programmed[unit];
            shown.unfinished.erase(unit);
        } else if (state.starts_with("failed")) {
            ++shown.failed[unit];
            shown.unfinished.erase(unit);
        } else if (state.starts_with("block") || state == "connecting" || state == "restarting" ||
                   state == "verifying") {
            shown.unfinished.insert(unit);
        }
    }
    return shown;
}

class StationFloor : public StationBench {
  protected:
    void SetUp() override {
        StationBench::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        TELIKON_TAKE_FLOOR_SERVER(server_);
        journal_ = FloorUri(*server_, server_->NewDatabase());
    }

    // A table of `count` units, F-01 on, each with a PIN of its own.
    void WriteUnitsTable(int count) {
        std::string table = "unit;pin\n";
        for (int i = 1; i <= count; ++i) {
            char row[32];
            std::snprintf(row, sizeof row, "F-%02d;%04d\n", i, 2000 + i);
            table += row;
            units_.insert(std::string(row, 4));
        }
        WriteUnits(table);
    }

    std::vector<std::string> AddBenches(int count) {
        std::vector<std::string> ports;
        for (int i = 0; i < count; ++i) {
            ports.push_back(AddBench());
        }
        return ports;
    }

    // A station named `name` on `ports`, started in the background, its output in <name>.out;
    // with `linux`, the Linux program even beside the Windows tool.
    pid_t StartOnFloor(const std::string& name, const std::vector<std::string>& ports,
                       std::vector<std::string> extra = {}, bool linux = false) {
        extra.insert(extra.end(), {"--station", name});
        return StartStation(ports, extra, name + ".out", linux);
    }

    std::string Output(const std::string& name) const {
        return test::TextOf(dir_ / (name + ".out"));
    }

    // Every unit of the table programmed once; no attempt recorded twice; each station's rows
    // are the attempts its output says it finished. The rows each station recorded as
    // programmed.
    std::map<std::string, std::map<std::string, int>> CheckJournal(
        const std::vector<std::string>& stations) {
        const nlohmann::json journal = Journal();
        std::map<std::string, int> once;
        for (const std::string& unit : units_) {
            once[unit] = 1;
        }
        EXPECT_EQ(Outcomes(journal, "programmed"), once) << journal.dump(1);

        std::set<std::tuple<std::string, std::string, std::string, std::string>> attempts;
        std::map<std::string, std::map<std::string, int>> programmed;
        std::map<std::string, std::map<std::string, int>> failed;
        for (const auto& attempt : journal) {
            const std::string unit = attempt["unit"];
            const std::string station = attempt["station"];
            EXPECT_TRUE(
                attempts.emplace(unit, attempt["started_at"], station, attempt["port"]).second)
                << "recorded twice: " << attempt.dump();
            ++(attempt["outcome"] == "programmed" ? programmed : failed)[station][unit];
        }
        const auto of = [](const auto& rows, const std::string& station) {
            const auto found = rows.find(station);
            return found != rows.end() ? found->second : std::map<std::string, int>{};
        };
        for (const std::string& station : stations) {
            SCOPED_TRACE(station);
            const Shown shown = ShownAttempts(Output(station), units_);
            EXPECT_EQ(of(programmed, station), shown.programmed) << Output(station);
            EXPECT_EQ(of(failed, station), shown.failed) << Output(station);
        }
        return programmed;
    }

    test::PostgresServer* server_ = nullptr;
    std::set<std::string> units_;
};

class StationsOnOneFloor : public StationFloor, public ::testing::WithParamInterface<int> {};

// Started at once on an empty database, two benches each and a unit fewer than benches: the
// tables are made once, every station takes a share (a station claims no more units than it has
// benches), the bench left without a unit waits out the others' claims, and each station ends by
// itself when the last unit is programmed, whoever programmed it. With the Windows tool every
// second station is the Linux program: both kinds on one floor, over TLS.
TEST_P(StationsOnOneFloor, ProgramEveryUnitOnceBetweenThem) {
    const int count = GetParam();
    const int units = 2 * count - 1;
    WriteUnitsTable(units);
    std::vector<std::string> names;
    std::vector<pid_t> stations;
    for (int i = 1; i <= count; ++i) {
        names.push_back("floor-" + std::to_string(i));
        stations.push_back(StartOnFloor(names.back(), AddBenches(2), {}, i % 2 == 0));
        ASSERT_GT(stations.back(), 0);
    }
    const std::string tally = "programmed " + std::to_string(units) + " of " +
                              std::to_string(units) + ", failed 0, under way 0";
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(Reap(stations[i]), 0) << names[i] << ":\n" << Output(names[i]);
        EXPECT_NE(Output(names[i]).find(tally), std::string::npos) << Output(names[i]);
    }
    const auto programmed = CheckJournal(names);
    for (const std::string& name : names) {
        EXPECT_TRUE(programmed.contains(name)) << name << " programmed nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Floor, StationsOnOneFloor, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Stations";
                         });

// A station killed in the middle of a unit: its claim outlives it by its lease, then the station
// started next takes that unit too (on a bench the other units leave free), and ends with every
// unit programmed once and nothing recorded for the killed one. Before it dies, stations that do
// not fit its floor are refused.
TEST_F(StationFloor, AKilledStationsUnitGoesToAnotherAfterItsLease) {
    WriteUnitsTable(3);
    const pid_t killed = StartOnFloor("floor-1", AddBenches(1), {"--lease", "5"});
    // Ready before the kill, so that the next station starts while the claim holds.
    const std::vector<std::string> next = AddBenches(3);
    ASSERT_GT(killed, 0);
    // A unit is claimed before its first block is written: a station showing one holds a claim.
    ASSERT_TRUE(WaitUntil([&] { return Output("floor-1").find(": block ") != std::string::npos; },
                          seconds(60)))
        << Output("floor-1");

    // While it works, a station of the same name and one with another table are turned away
    // before they touch a module: one line, exit 2.
    const std::string spare = AddBench();
    test::WriteBytes(dir_ / "other.csv", {'u', 'n', 'i', 't', '\n', 'X', '\n'});
    struct Refused {
        std::vector<std::string> args;
        const char* reason;
    };
    const Refused refusals[] = {
        {{"--units", "units.csv", "--station", "floor-1"}, "a station named 'floor-1' is at work"},
        {{"--units", "other.csv", "--station", "floor-3"}, "have a different template or units"},
    };
    for (const Refused& refused : refusals) {
        std::vector<std::string> args{"station", "--template", "site.tkn", "--journal",
                                      journal_,  "--port",     spare};
        args.insert(args.end(), refused.args.begin(), refused.args.end());
        const test::ToolRun run = Tool(args, "timeout 60");
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_TRUE(run.err.find(refused.reason) != std::string::npos &&
                    run.err.find('\n') + 1 == run.err.size())
            << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "bench-5"));

    // Under Wine the program is a process below the one started: the group's kill ends it too
    // (gone, or a zombie where nothing reaps orphans).
    const pid_t program = StationProcess(killed);
    ASSERT_GT(program, 0);
    ::kill(-killed, SIGKILL);
    EXPECT_EQ(Reap(killed), -1);
    EXPECT_TRUE(WaitUntil(
        [&] {
            const std::string stat = test::TextOf("/proc/" + std::to_string(program) + "/stat");
            const std::size_t nameEnd = stat.rfind(')');
            return nameEnd == std::string::npos || stat.compare(nameEnd, 3, ") Z") == 0;
        },
        seconds(10)))
        << "process " << program << " outlived the kill";
    const Shown cut = ShownAttempts(Output("floor-1"), units_);
    ASSERT_EQ(cut.unfinished.size(), 1u) << Output("floor-1");

    const pid_t survivor = StartOnFloor("floor-2", next);
    ASSERT_GT(survivor, 0);
    EXPECT_EQ(Reap(survivor), 0) << Output("floor-2");
    const auto programmed = CheckJournal({"floor-1", "floor-2"});
    EXPECT_EQ(programmed.at("floor-2").count(*cut.unfinished.begin()), 1u)
        << *cut.unfinished.begin();
}

// The server stops while modules are under way and stays down until a station has finished one:
// the attempt is kept, the stations reconnect once the server is back, record what they kept,
// go on and end by themselves; nothing is lost and nothing is written twice.
TEST_F(StationFloor, StationsRideOutARestartOfTheServer) {
    WriteUnitsTable(6);
    const std::vector<std::string> names{"floor-1", "floor-2"};
    std::vector<pid_t> stations;
    for (const std::string& name : names) {
        stations.push_back(StartOnFloor(name, AddBenches(2)));
        ASSERT_GT(stations.back(), 0);
    }
    const auto shown = [&](const std::string& text) {
        return Output(names[0]).find(text) != std::string::npos ||
               Output(names[1]).find(text) != std::string::npos;
    };
    // Both at work before the stop: a station still joining would be refused at its start
    // (telikon.exe under Wine takes seconds to get there).
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Output(names[0]).find(": block ") != std::string::npos &&
                   Output(names[1]).find(": block ") != std::string::npos;
        },
        seconds(60)));
    std::string error;
    bool kept = false;
    ASSERT_TRUE(server_->Restart(error, [&] {
        kept = WaitUntil([&] { return shown("(kept until it is recorded)"); }, seconds(90));
    })) << error;
    EXPECT_TRUE(kept) << Output(names[0]) << Output(names[1]);

    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Reap(stations[i]), 0) << names[i] << ":\n" << Output(names[i]);
    }
    CheckJournal(names);
}

}  // namespace
}  // namespace telikon::emulator
