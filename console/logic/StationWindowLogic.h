#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "SerialPort.h"
#include "StationJob.h"
#include "StationWindowView.h"
#include "UnitQueue.h"

namespace telikon {

class StationReport;
class StationRun;

// What the station window does, apart from showing it: the job's setup and its checks, the job
// files, the run on threads of its own, the tiles and tallies it shows, and its sounds. Each
// front end has its own window over it, as ConsoleLogic serves both consoles. Every call comes
// on the window's thread; the run reports through a queue the window drains on `wake`.
class StationWindowLogic {
  public:
    struct Options {
        // Called on a run's threads when something waits to be drained: it must only ask the
        // window's thread to come back (a posted message, a queued call) and call Drain there.
        std::function<void()> wake;
        // Ports and time: the system's own unless a test gives others.
        SerialPortFactory portFactory;
        Clock* clock = nullptr;
        std::function<std::optional<PortDescription>(const std::string& device)> describe;
        // The wall clock for the expected end's time of day, as "HH:MM"; the system's local
        // time unless a test gives its own.
        std::function<std::string(std::int64_t secondsFromNow)> timeOfDay;
    };

    StationWindowLogic(StationWindowView& view, Options options);
    ~StationWindowLogic();  // a run still going is cut off and waited for

    StationMode Mode() const { return mode_; }
    bool InSetup() const { return SettingUp(mode_); }
    const station::StationJob& Job() const { return job_; }

    // Before the window first shows: the detected ports and, when `jobFile` is given (the
    // command line's `--station JOB.tkj`), that job opened.
    void Begin(const std::string& jobFile);

    // Setup, in Setup and Ended modes only.
    void OpenJob();  // "Open job…"
    void SaveJob();  // "Save job…": checked as a start would check it, journal unopened
    void ChooseTemplate();
    void ChooseTable();  // its checks run at once; their problems are listed by line
    void ChooseJournal();
    void EditJournal(const std::string& text);
    void EditStationName(const std::string& text);
    void ChoosePort(std::size_t row, bool chosen);
    void EditSlotLabel(std::size_t row, const std::string& text);
    void RefreshPorts();

    // The buttons.
    bool CanStart() const;
    bool CanFinishCurrent() const;  // "Finish the current ones"
    bool CanInterrupt() const;      // "Interrupt"
    bool CanRetryFailed() const;    // "Retry failed"
    void Start();
    void FinishCurrent();  // no new unit; the modules in hand are finished
    void Interrupt();      // after a confirmation: the attempts under way end as interrupted
    void RetryFailed();    // the units failed for good get their tries again
    // "Report": the batch's page written from the job's journal off the window's thread, then
    // opened in the browser. Whenever the job names a journal, also while a run goes, one page
    // at a time.
    bool CanWriteReport() const;
    void WriteReport();
    void SetSound(bool on);
    bool SoundOn() const { return soundOn_; }

    // The window's close box: true when it may close now. While a run goes, after a
    // confirmation, it finishes as FinishCurrent does and the view's Close comes once it ended;
    // while a report is written, the Close comes once it is written and opened.
    bool CloseRequested();

    // On the window's thread after a wake: everything the run queued is shown.
    void Drain();
    // Once a second while a run goes: the time, the rate and the other stations.
    void Tick();

  private:
    bool Running() const { return run_ != nullptr && !InSetup(); }
    Clock& TheClock() const;
    void SetMode(StationMode mode);

    // The setup: the job's ports from the rows, the rows from the job and the detected ports,
    // the checks, and what the window shows of them.
    void OpenJobFile(const std::string& path);
    // The file dialog of `kind`, in Setup and Ended modes only.
    std::optional<std::string> AskInSetup(StationFileDialog kind);
    void SyncJobPorts();
    void BuildRows();
    void Check();
    void ApplyCheck(const station::JobCheck& check);
    void ListProblems();
    void ShowSetup();

    // The run.
    void StartRun(bool retryFailed);
    // After a start the database refused for its password: the password asked and the start
    // tried again with it; false when the operator cancelled or asking would not help.
    bool RetryWithPassword(const station::JobCheck& refused);
    void ShowTallies();
    // The report written, opened or said why not, once its thread has ended.
    void DrainReport();
    // The Close a close box asked for, once neither a run nor a report goes on.
    void CloseIfAsked();

    StationWindowView& view_;
    Options options_;
    station::StationJob job_;
    StationMode mode_ = StationMode::Setup;
    bool soundOn_ = true;

    std::string jobFile_;
    std::vector<PortDescription> detected_;
    std::vector<StationPortRow> rows_;
    std::vector<bool> labelNamed_;  // per row: the engineer named its slot
    // What the last check found, kept for the problems list.
    std::string encoding_;
    std::string unitCount_;
    std::vector<std::string> checkProblems_;
    std::vector<std::string> problems_;  // what stops a start
    // Why the last start did not go (a journal another station holds, a floor that refused):
    // listed until the setup changes, but no bar to trying again.
    std::vector<std::string> startProblems_;
    std::optional<StationSetupView> shownSetup_;

    std::vector<StationTile> tiles_;
    station::UnitQueue::Counts counts_;
    std::optional<std::size_t> programmedAtStart_;
    std::int64_t startUs_ = 0;
    std::optional<std::int64_t> endUs_;
    bool closeWhenEnded_ = false;
    bool retryFailed_ = false;  // of the last start
    // The password the operator gave for the journal `passwordJournal_`, for the window's life
    // and that journal only; never in job_, so never in a saved job.
    std::optional<std::string> password_;
    std::string passwordJournal_;
    std::unique_ptr<StationRun> run_;
    std::unique_ptr<StationReport> report_;  // while one is being written
};

}  // namespace telikon
