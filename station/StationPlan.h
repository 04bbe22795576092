#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConfigImage.h"
#include "Journal.h"
#include "PortName.h"
#include "RetryRule.h"
#include "Station.h"
#include "StationWork.h"
#include "Status.h"
#include "TableText.h"
#include "UnitsTable.h"

namespace telikon::station {

// What the operator chooses for a run, as given: every front end fills this and nothing more.
struct StationChoice {
    std::string templateFile;  // the .tkn every unit starts from
    std::string unitsFile;
    std::optional<TableEncoding> encoding;  // of the units table; guessed when none
    std::vector<std::string> ports;         // as typed: COM3, a device path, a by-id link
    std::string journal;                    // a file, or the URI of a journal a floor shares
    std::string stationName;                // in a shared journal; DefaultStationName() if empty
    std::chrono::seconds lease{120};        // of a claim in a shared journal
    int maxFailures = kFailuresBeforeGivingUp;  // failed attempts after which a unit is given up
    // Only the units that failed for good in the journal's batch are programmed, each with
    // maxFailures new tries; their earlier attempts stay in the journal.
    bool retryFailed = false;
    // The password of a shared journal's role when its URI holds none and neither PGPASSWORD nor
    // the pgpass file gives it: given to the server beside the URI, never written in a job file
    // nor shown.
    std::optional<std::string> password;
};

// Why a station cannot start.
enum class PlanError {
    None,
    TemplateUnusable,  // the template cannot be read or is no configuration file
    TableUnreadable,   // no such file, no regular file, no permission
    TableTooLarge,     // too large to be a table of modules
    TableNotText,      // a byte that is no character in the encoding read, at its line
    TableRejected,     // a row or column the station cannot program; every one at once
    NotAPort,          // typed text that names no port
    PortGivenTwice,    // two ports that open the same device
    JournalUnusable,   // a journal file that cannot be opened or read (another station holds it)
    FloorRefused,      // a shared journal that cannot be used, or whose floor this station may
                       // not join
};
using PlanStatus = Status<PlanError>;

// What a problem means for the operator: a choice to mend, or a run that could not be made of
// sound choices.
enum class ProblemClass { BadInput, Failed };
ProblemClass ClassOf(PlanError error);

struct PlanProblem {
    // Its reason is the whole message as the operator reads it, without the program's name:
    // "site.tkn: …", "'LPT1' is not a port: …", "units.csv:3: sms_report: …".
    PlanStatus status;
    // For the table's own problems (TableNotText, TableRejected): where they are, to be listed
    // as a compiler lists errors.
    std::optional<TableProblem> row;
    // The database refused the station for want of a password or for a wrong one: asking for it
    // may mend the start.
    bool passwordRefused = false;
};

struct StationPlan;

// A station ready to run. It owns the units, the journal and the work over them; it never moves,
// since a floor points into its units.
class ReadyStation {
  public:
    ReadyStation(const ReadyStation&) = delete;
    ReadyStation& operator=(const ReadyStation&) = delete;
    ~ReadyStation();

    // The template, the ports and the work; the front end adds its display, clock, interrupt
    // counter and port descriptions.
    StationSetup Setup() const;
    // The journal as a message may name it, a password hidden.
    const std::string& ShownJournal() const { return shownJournal_; }

  private:
    friend StationPlan CheckStation(const StationChoice& choice);
    friend void StartPlannedWork(StationPlan& plan, const StationChoice& choice,
                                 const std::atomic<int>* interrupts);
    ReadyStation() = default;

    ConfigImage templateImage_{};
    std::vector<PortName> ports_;
    std::string shownJournal_;
    std::vector<UnitRow> units_;
    std::unique_ptr<Journal> journal_;
    // Over units_ and journal_, so declared after them: it is gone before they are.
    std::unique_ptr<StationWork> work_;
};

struct StationPlan {
    // What the units table was read as, once its bytes were text: said even when a later problem
    // stops the station, as the table's own problems are read in it.
    std::optional<TableEncoding> readAs;
    // The units the table holds, once its rows are read without a problem.
    std::optional<std::size_t> unitCount;
    // TemplateFingerprint and TableFingerprint, once each is read without a problem: what a job
    // is saved with and a floor compares.
    std::string templateFingerprint;
    std::string tableFingerprint;
    // Nothing is opened after the first problem but the table's rows, which are all listed.
    std::vector<PlanProblem> problems;
    // When there are no problems. A plan of CheckStation has no work yet: Setup().work is null
    // until StartPlannedWork.
    std::unique_ptr<ReadyStation> ready;
};

// What PlanStation checks before it opens anything: the template, the table and the ports. A
// window checks a job being set up or saved so, and a job's fingerprints are compared before its
// journal is opened or its floor joined.
StationPlan CheckStation(const StationChoice& choice);

// Opens the journal or joins the floor for a plan CheckStation made ready; a problem doing so is
// added to its problems and the plan is no longer ready. A plan not ready is left as it is.
void StartPlannedWork(StationPlan& plan, const StationChoice& choice,
                      const std::atomic<int>* interrupts);

// Reads the template and the table, resolves the ports, opens the journal or joins the floor, in
// that order: a table with a problem is found before any port or journal is touched.
// `interrupts` counts the operator's Ctrl-C presses, which a floor heeds as it leaves.
StationPlan PlanStation(const StationChoice& choice, const std::atomic<int>* interrupts);

}  // namespace telikon::station
