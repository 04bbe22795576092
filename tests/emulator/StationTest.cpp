// telikon station against several emulators, the journal a file of its own or a PostgreSQL
// database (StationBench.h).

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "ConfigFile.h"
#include "ImageLayout.h"
#include "StationBench.h"
#include "ToolRun.h"

namespace telikon::emulator {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::RunTool;
using test::ToolRun;

// Four units that differ in every field the table sets.
constexpr const char* kUnits =
    "unit;phone1;pin;sms_report;t1_low\n"
    "A-01;+48600100201;1001;Raport A-01;-5\n"
    "A-02;600100202;1002;Raport A-02;-6\n"
    "A-03;600100203;1003;Żółta łódź A-03;-7\n"
    "A-04;600100204;1004;Raport A-04 $170;-8\n";

class Station : public StationBench {
  protected:
    void SetUp() override {
        StationBench::SetUp();
        WriteUnits(kUnits);
    }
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

    // The batch's report and a unit's sheet, made by the tool that ran the station.
    const test::ToolRun figures = Tool({"report", "--json", "journal.sqlite"});
    ASSERT_EQ(figures.code, 0) << figures.err;
    const nlohmann::json reported = nlohmann::json::parse(figures.out, nullptr, false);
    EXPECT_EQ(reported["programmed"], 4) << figures.out;
    EXPECT_EQ(reported["failures_by_kind"],
              nlohmann::json::parse(R"([{"kind": "verification", "failures": 1}])"));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"report", "journal.sqlite", "-o", "report.html"},
          std::vector<std::string>{"journal", "journal.sqlite", "--unit", "A-03", "--sheet",
                                   "A-03.html"}}) {
        const test::ToolRun page = Tool(args);
        ASSERT_EQ(page.code, 0) << page.err;
        const std::vector<std::uint8_t> html = ReadBytes(dir_ / args.back());
        const std::string text(html.begin(), html.end());
        EXPECT_TRUE(text.starts_with("<!DOCTYPE html>")) << args.back();
        EXPECT_NE(text.find(args[0] == "report" ? "<svg" : "Zolta lodz A-03"), std::string::npos)
            << args.back();
    }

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
// unit's image come from the database as from a file. The Windows build reaches the server over
// TLS, checking it against the test's authority.
TEST_F(Station, KeepsItsJournalInAPostgresDatabase) {
    const std::vector<std::string> ports{AddBench(), AddBench()};
    test::PostgresServer* server = nullptr;
    TELIKON_TAKE_FLOOR_SERVER(server);
    const std::string database = server->NewDatabase();

    journal_ = FloorUri(*server, database, "station", "guess");
    const ToolRun refused = RunStation(ports);
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.find("password authentication failed") != std::string::npos &&
                refused.err.find('\n') + 1 == refused.err.size() &&
                refused.err.find("guess") == std::string::npos)
        << refused.err;
    EXPECT_TRUE(fs::is_empty(dir_ / "bench-1") && fs::is_empty(dir_ / "bench-2"));
    journal_ = FloorUri(*server, database);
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
