// Starts `telikon-console.exe --station JOB.tkj` as an operator would and works the station
// window from outside through window messages, against module emulators: a job kept beside its
// template, table and journal (paths relative to it), Start, every tile's verdict read from its
// label (the last port's a failure in red words), "Zakończ po bieżących" once each port waits for
// its module to be taken off, the batch's report written and opened, the journal's attempts, and
// the window closed. Prints how fast the window answered during the run and what share of a core
// it took.
//
//   test_win32_station_end_to_end.exe <telikon-console.exe> <work folder> [<picture folder>]
//
// TELIKON_COM1, TELIKON_COM2, ... name sound emulators, one a port, at least two; the last one's
// module never verifies (it does not store a byte written). With a picture folder it also saves
// the window set up and mid-run as .bmp files there.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "ConsoleDriver.h"
#include "DialogBuilderTexts.h"
#include "Fingerprint.h"
#include "SqliteJournal.h"
#include "StationIds.h"
#include "StationJob.h"
#include "Templates.h"
#include "UnitsTable.h"
#include "Utf8Path.h"
#include "Win32Text.h"

namespace {

namespace fs = std::filesystem;
using namespace telikon;
using namespace telikon::win32::driver;
using telikon::win32::Utf8FromWide;
namespace ids = station_ids;

// Every port's unit sent at the line rate and read back, eight at once under Wine.
constexpr DWORD kRunMs = 180000;

std::size_t EmulatedPorts() {
    std::size_t ports = 0;
    while (ports < ids::kMaxPorts &&
           GetEnvironmentVariableW((L"TELIKON_COM" + std::to_wstring(ports + 1)).c_str(), nullptr,
                                   0) != 0) {
        ++ports;
    }
    return ports;
}

std::string UnitName(std::size_t n) {
    return "Łąka-" + std::to_string(n + 1);
}

// The job as an engineer saves it: two units a port, so that every port, having programmed its
// first, waits for its module to be taken off until the operator ends the run.
fs::path WriteJob(const fs::path& folder, std::size_t ports) {
    ConfigImage image{};  // as the file keeps it, checksum and all
    Require(WriteConfigFile(folder / "szablon.tkn", image).ok(), "cannot write the template");
    std::string table = "unit;pin\n";
    for (std::size_t n = 0; n < 2 * ports; ++n) {
        table += UnitName(n) + ";" + std::to_string(1000 + n) + "\n";
    }
    std::ofstream(folder / L"moduły.csv", std::ios::binary) << table;
    const station::UnitsTable rows = station::ReadUnitsTable(table, image);
    Require(rows.problems.empty(), "the test's units table is refused");

    station::StationJob job;
    job.choice.templateFile = Utf8FromPath(folder / "szablon.tkn");
    job.choice.unitsFile = Utf8FromPath(folder / L"moduły.csv");
    job.choice.journal = Utf8FromPath(folder / "dziennik.sqlite");
    job.choice.stationName = "Stanowisko Wine";
    for (std::size_t i = 0; i < ports; ++i) {
        job.choice.ports.push_back("COM" + std::to_string(i + 1));
        job.slotLabels.push_back(station::DefaultSlotLabel(i));
    }
    job.templateFingerprint = station::TemplateFingerprint(image);
    job.tableFingerprint = station::TableFingerprint(rows.rows);
    const fs::path path = folder / "zadanie.tkj";
    const station::JobStatus written = station::WriteStationJob(Utf8FromPath(path), job);
    Require(written.ok(), "cannot write the job: " + written.reason());
    return path;
}

std::vector<std::wstring> Verdicts(const ConsoleProcess& station, std::size_t ports) {
    std::vector<std::wstring> verdicts;
    for (std::size_t i = 0; i < ports; ++i) {
        verdicts.push_back(ControlText(station.Control(ids::kTileVerdicts[i])));
    }
    return verdicts;
}

bool Programmed(const std::wstring& verdict) {
    return verdict.starts_with(L"✓");
}

bool Failed(const std::wstring& verdict) {
    return verdict.starts_with(L"✗");
}

// The units the journal holds as programmed, and how many attempts it has.
std::map<std::string, int> ProgrammedInJournal(const fs::path& path, int& attempts) {
    std::unique_ptr<station::Journal> journal;
    const station::JournalStatus opened = station::OpenSqliteJournalForReading(path, journal);
    Require(opened.ok(), "the journal does not open: " + opened.reason());
    std::map<std::string, int> programmed;
    attempts = 0;
    const station::JournalStatus read =
        journal->ForEachAttempt([&](const station::Attempt& attempt) {
            ++attempts;
            if (attempt.outcome == station::UnitOutcome::Programmed) {
                ++programmed[attempt.unit];
            }
            return true;
        });
    Require(read.ok(), "the journal cannot be read: " + read.reason());
    return programmed;
}

void RunStation(const fs::path& program, const fs::path& work, const fs::path& pictures) {
    const std::size_t ports = EmulatedPorts();
    Require(ports > 1, "no TELIKON_COM1 and TELIKON_COM2: too few emulators to program");
    const fs::path folder = work / L"stanowisko żółte";
    fs::create_directories(folder);
    const fs::path job = WriteJob(folder, ports);
    const fs::path opened = work / L"opened.txt";
    RecordOpenedDocuments(opened);

    ConsoleProcess station;
    Require(
        station.Start(program.wstring(), L"--station \"" + job.wstring() + L"\"", folder.wstring()),
        "telikon-console.exe did not start");
    Require(station.WaitForWindow(kStartMs, ShownTemplate(StationDialogTemplate()).caption),
            "no station window");
    HWND start = station.Control(ids::kStartButton);
    Require(WaitFor(kShowMs, [&] { return IsWindowEnabled(start) != FALSE; }),
            "Start stays disabled; problems: " +
                Utf8FromWide(ControlText(station.Control(ids::kProblemsPane))));
    for (std::size_t i = 0; i < ports; ++i) {
        const std::wstring caption = ControlText(station.Control(ids::kPortChecks[i]));
        Require(caption.starts_with(L"COM" + std::to_wstring(i + 1)),
                "port row " + std::to_string(i + 1) + " reads " + Utf8FromWide(caption));
    }
    SavePicture(station.Window(), pictures.wstring(), "station-setup");

    const double cpuBefore = station.CpuSeconds();
    const auto began = std::chrono::steady_clock::now();
    double longestAnswerMs = 0;
    bool midRunPictured = false;
    Click(start);
    const bool decided = WaitFor(kRunMs, [&] {
        const std::optional<double> answer = AnswerMs(station.Window());
        Require(answer.has_value(), "the window did not answer within " +
                                        std::to_string(kAnswerMs) + " ms during the run");
        longestAnswerMs = std::max(longestAnswerMs, *answer);
        const std::vector<std::wstring> verdicts = Verdicts(station, ports);
        const auto programmed = std::count_if(verdicts.begin(), verdicts.end(), Programmed);
        const auto failed = std::count_if(verdicts.begin(), verdicts.end(), Failed);
        const auto done = static_cast<std::size_t>(programmed + failed);
        // The picture shows every kind of tile at once where the run gives a moment for it.
        if (!midRunPictured && failed > 0 && programmed > 0 && done < ports) {
            SavePicture(station.Window(), pictures.wstring(), "station-running");
            midRunPictured = true;
        }
        return done == ports;
    });
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double cpuSeconds = station.CpuSeconds() - cpuBefore;
    Require(decided, "not every tile has its verdict");
    const std::vector<std::wstring> verdicts = Verdicts(station, ports);
    for (std::size_t i = 0; i + 1 < ports; ++i) {
        Require(verdicts[i].starts_with(L"✓ Łąka-"), "a tile reads " + Utf8FromWide(verdicts[i]));
    }
    // "✗ Łąka-3: <reason>": the mark, the unit and why, not the colour alone.
    const std::wstring& failure = verdicts.back();
    Require(failure.starts_with(L"✗ Łąka-") && failure.find(L": ") != std::wstring::npos,
            "the failing port's tile reads " + Utf8FromWide(failure));
    if (!midRunPictured) {
        SavePicture(station.Window(), pictures.wstring(), "station-running");
    }

    HWND finish = station.Control(ids::kFinishCurrentButton);
    Require(IsWindowEnabled(finish) != FALSE, "\"Zakończ po bieżących\" is disabled mid-run");
    Click(finish);
    Require(WaitFor(kShowMs, [&] { return IsWindowEnabled(finish) == FALSE; }),
            "\"Zakończ po bieżących\" stays enabled once pressed");
    // Start again once the run has ended: until then closing would ask first.
    Require(WaitFor(kShowMs, [&] { return IsWindowEnabled(start) != FALSE; }),
            "the run does not end after \"Zakończ po bieżących\"");
    // The unit that failed once is not given up: it is left with those never tried.
    const std::wstring left = ControlText(station.Control(ids::kLeftTally));
    Require(left == std::to_wstring(ports + 1), "\"Pozostało\" reads " + Utf8FromWide(left));
    // "Raport" after the run: the batch's page beside the journal, opened.
    HWND report = station.Control(ids::kReportButton);
    Require(IsWindowEnabled(report) != FALSE, "\"Raport\" is disabled after the run");
    Click(report);
    Require(WaitForOpened(opened, folder / "dziennik-raport.html", kShowMs),
            "the report was not written and opened; the status line reads " +
                Utf8FromWide(ControlText(station.Control(ids::kReportStatusLabel))));
    Require(ControlText(station.Control(ids::kReportStatusLabel)).starts_with(L"Raport zapisany"),
            "the status line reads " +
                Utf8FromWide(ControlText(station.Control(ids::kReportStatusLabel))));
    const std::optional<DWORD> status = station.Close(kShowMs);
    Require(status == DWORD{0}, "the window did not close with status 0");

    int attempts = 0;
    const std::map<std::string, int> programmed =
        ProgrammedInJournal(folder / "dziennik.sqlite", attempts);
    Require(programmed.size() == ports - 1 && attempts == static_cast<int>(ports),
            "the journal holds " + std::to_string(programmed.size()) + " units programmed in " +
                std::to_string(attempts) + " attempts");
    for (const auto& [unit, times] : programmed) {
        Require(times == 1, unit + " programmed " + std::to_string(times) + " times");
    }
    std::printf("ok      station run: %zu units programmed and one failed on %zu ports, %.1f s\n",
                ports - 1, ports, wallSeconds);
    std::printf(
        "station window (Win32): answer max %.0f ms, CPU %.0f %% of a core over %zu ports\n",
        longestAnswerMs, wallSeconds > 0 ? 100 * cpuSeconds / wallSeconds : 0.0, ports);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: test_win32_station_end_to_end <telikon-console.exe> "
                     "<work folder> [<picture folder>]\n");
        return 2;
    }
    try {
        RunStation(argv[1], argv[2], argc == 4 ? fs::path(argv[3]) : fs::path());
    } catch (const std::exception& error) {
        std::printf("FAILED  station window: %s\n", error.what());
        return 1;
    }
    return 0;
}
