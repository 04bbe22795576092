/*
 * Drives the station window through its modes. In Setup it keeps the job (template, table,
 * journal, station name, ports with slot labels), checks it and shows what stops a start. Start
 * hands a copy of the job to a StationRun, and after each wake Drain turns the run's queue into
 * tiles, sounds and tallies. A start refused over a journal password may ask for one and start
 * again. A report is written by StationReport on its own thread and drained on the same wakes, and
 * a close asked during a run or a report waits for both.
 */
#include "StationWindowLogic.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include "HtmlPage.h"
#include "JournalLocation.h"
#include "PortDiscovery.h"
#include "PortName.h"
#include "PortTexts.h"
#include "StationIds.h"
#include "StationReport.h"
#include "StationRun.h"
#include "StationTiles.h"
#include "TableText.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace telikon {

namespace {

using station::IsJournalUri;
using station::JobCheck;
using station::ShownJournalLocation;

// "1 module", "3 modules"; in Polish "1 moduł", "3 moduły", "12 modułów", "22 moduły".
std::string ModuleCount(std::size_t count) {
    // TrPlural picks the form for count and Format puts the count in place of %s, so 3 gives "3
    // modules".
    return Format(TrPlural("%s module", "%s modules", count), count);
}

// The system's local time `secondsFromNow` ahead, "HH:MM".
std::string LocalTimeOfDay(std::int64_t secondsFromNow) {
    // Adds the offset to the current time and formats hours and minutes: at 14:00 an offset of
    // 2100 seconds gives "14:35".
    const std::string text = report::LocalTimeText(
        std::time(nullptr) + static_cast<std::time_t>(secondsFromNow), "%H:%M");
    // An empty text shows as the same dash the tallies use where nothing can be told.
    return text.empty() ? "–" : text;
}

// The device a port of the job opens, when its text names one.
std::optional<std::string> DeviceOf(const std::string& text) {
    PortName port;
    // Text that ResolvePort rejects names no device, so BuildRows marks its row absent.
    if (!ResolvePort(text, port).ok()) {
        return std::nullopt;
    }
    return port.device;
}

// The problems of a check, one line each: the plan's (the table's by line), then a changed
// template or table.
std::vector<std::string> CheckLines(const JobCheck& check) {
    std::vector<std::string> lines;
    // Plan problems come first in their own order, then each changed template or table.
    for (const station::PlanProblem& problem : check.plan.problems) {
        lines.push_back(problem.status.reason());
    }
    for (const station::JobStatus& changed : check.changed) {
        lines.push_back(changed.reason());
    }
    return lines;
}

// The choices not made yet, one line each.
std::vector<std::string> MissingChoices(const station::StationChoice& choice) {
    std::vector<std::string> lines;
    // Each empty field of the choice adds a line; a complete choice adds none, which CanStart
    // needs.
    if (choice.templateFile.empty()) {
        lines.emplace_back(Tr("No template chosen"));
    }
    if (choice.unitsFile.empty()) {
        lines.emplace_back(Tr("No units table chosen"));
    }
    if (choice.ports.empty()) {
        lines.emplace_back(Tr("No port chosen"));
    }
    if (choice.journal.empty()) {
        lines.emplace_back(Tr("No journal given"));
    }
    return lines;
}

std::string Lines(const std::string& heading, const std::vector<std::string>& lines) {
    // The heading, then each line after a newline; with no lines only the heading is left.
    std::string text = heading;
    for (const std::string& line : lines) {
        text += "\n" + line;
    }
    return text;
}

// "postgresql://station@db.example.com/production" names the role station on the server
// db.example.com; a URI that names no host reaches the server on this machine's socket.
std::string PasswordQuestion(const std::string& uri) {
    const std::size_t start = uri.find("://") + 3;
    const std::size_t end = std::min(uri.find_first_of("/?", start), uri.size());
    const std::string authority = uri.substr(start, end - start);
    const std::size_t at = authority.rfind('@');
    const std::string role = at == std::string::npos ? "" : authority.substr(0, at);
    const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
    if (role.empty()) {
        return host.empty() ? Tr("Password on the local server:")
                            : Format(Tr("Password on the server %s:"), host);
    }
    return host.empty() ? Format(Tr("Password of the role %s on the local server:"), role)
                        : Format(Tr("Password of the role %s on the server %s:"), role, host);
}

// The refusal a password might mend, when the journal's URI holds none itself.
const station::PlanProblem* PasswordRefusal(const JobCheck& check, const std::string& journal) {
    // Only a URI journal shown exactly as written gets a password question; any other journal
    // returns null.
    if (!IsJournalUri(journal) || ShownJournalLocation(journal) != journal) {
        return nullptr;
    }
    // The first problem flagged passwordRefused is the one whose reason the prompt may quote.
    for (const station::PlanProblem& problem : check.plan.problems) {
        if (problem.passwordRefused) {
            return &problem;
        }
    }
    return nullptr;
}

}  // namespace

StationWindowLogic::StationWindowLogic(StationWindowView& view, Options options)
    : view_(view), options_(std::move(options)) {
    // Without a timeOfDay the expected end is told in the system's local time.
    if (!options_.timeOfDay) {
        options_.timeOfDay = LocalTimeOfDay;
    }
}

StationWindowLogic::~StationWindowLogic() = default;

Clock& StationWindowLogic::TheClock() const {
    // A null clock in the options means the system clock, as StationRun also takes it.
    return options_.clock != nullptr ? *options_.clock : SystemClock();
}

void StationWindowLogic::SetMode(StationMode mode) {
    // The mode is stored before the view hears of it, so Can* queries made by the view see the new
    // mode.
    mode_ = mode;
    view_.ShowMode(mode);
}

void StationWindowLogic::Begin(const std::string& jobFile) {
    // Ports are detected before BuildRows, which matches the job's ports against them.
    detected_ = view_.RefreshedPorts();
    view_.ShowMode(mode_);
    BuildRows();
    Check();
    // An empty job file name leaves the empty job in place.
    if (!jobFile.empty()) {
        OpenJobFile(jobFile);
    }
}

// --- The setup ----------------------------------------------------------------------------

std::optional<std::string> StationWindowLogic::AskInSetup(StationFileDialog kind) {
    // Outside Setup no dialog opens, so every chooser below does nothing.
    return InSetup() ? view_.AskFileName(kind) : std::nullopt;
}

void StationWindowLogic::OpenJob() {
    if (const auto path = AskInSetup(StationFileDialog::OpenJob)) {
        OpenJobFile(*path);
    }
}

void StationWindowLogic::OpenJobFile(const std::string& path) {
    station::StationJob job;
    // The file is read into a local job, so a failed read leaves job_ untouched.
    if (const station::JobStatus read = station::ReadStationJob(path, job); !read.ok()) {
        // The job in the window stays as it was; nothing of the file is taken.
        view_.ShowMessage(read.reason());
        ShowSetup();
        return;
    }
    job_ = std::move(job);
    jobFile_ = path;
    // Rows are rebuilt from the new job's ports before Check, whose ListProblems reads them.
    BuildRows();
    Check();
}

void StationWindowLogic::SaveJob() {
    const auto path = AskInSetup(StationFileDialog::SaveJob);
    if (!path) {
        return;
    }
    // The ticked rows go into job_ first, so the check and the file both see them.
    SyncJobPorts();
    // The journal is not opened for this check; only template and table are read.
    const JobCheck check = station::CheckStationJob(job_, /*openJournal=*/false, nullptr);
    ApplyCheck(check);
    // A changed template or table is what saving mends; anything else would stop a start.
    std::vector<std::string> stopping;
    for (const station::PlanProblem& problem : check.plan.problems) {
        stopping.push_back(problem.status.reason());
    }
    // Unmade choices also stop a save, alongside the plan's problems.
    const std::vector<std::string> missing = MissingChoices(job_.choice);
    stopping.insert(stopping.end(), missing.begin(), missing.end());
    if (!stopping.empty()) {
        view_.ShowMessage(Lines(Tr("The job was not saved:"), stopping));
        ShowSetup();
        return;
    }
    // The copy takes the fingerprints this check computed; job_ takes them only after the write
    // has succeeded.
    station::StationJob saved = job_;
    saved.templateFingerprint = check.templateFingerprint;
    saved.tableFingerprint = check.tableFingerprint;
    if (const station::JobStatus written = station::WriteStationJob(*path, saved); !written.ok()) {
        view_.ShowMessage(written.reason());
        ShowSetup();
        return;
    }
    job_ = std::move(saved);
    jobFile_ = *path;
    // Rechecked with the saved fingerprints so the setup shows the saved job's state.
    Check();
}

void StationWindowLogic::ChooseTemplate() {
    if (const auto path = AskInSetup(StationFileDialog::Template)) {
        // A new template or table makes the last check stale, so both rerun it.
        job_.choice.templateFile = *path;
        Check();
    }
}

void StationWindowLogic::ChooseTable() {
    if (const auto path = AskInSetup(StationFileDialog::Table)) {
        job_.choice.unitsFile = *path;
        Check();
    }
}

void StationWindowLogic::ChooseJournal() {
    if (const auto path = AskInSetup(StationFileDialog::Journal)) {
        EditJournal(*path);
    }
}

void StationWindowLogic::EditJournal(const std::string& text) {
    if (!InSetup()) {
        return;
    }
    job_.choice.journal = text;
    // A journal edit needs no new check of template and table; ListProblems only recounts the
    // missing choices and drops a refused start's lines.
    ListProblems();
    ShowSetup();
}

void StationWindowLogic::EditStationName(const std::string& text) {
    if (!InSetup()) {
        return;
    }
    job_.choice.stationName = text;
    // The station name stops nothing, so only the setup is shown again.
    ShowSetup();
}

void StationWindowLogic::ChoosePort(std::size_t row, bool chosen) {
    // A row out of range is ignored.
    if (!InSetup() || row >= rows_.size()) {
        return;
    }
    rows_[row].chosen = chosen;
    // Ticking renumbers the default labels of the chosen rows before the recheck.
    SyncJobPorts();
    Check();
}

void StationWindowLogic::EditSlotLabel(std::size_t row, const std::string& text) {
    if (!InSetup() || row >= rows_.size()) {
        return;
    }
    rows_[row].slotLabel = text;
    // An emptied label is the default again once the rows are next shown afresh.
    labelNamed_[row] = !text.empty();
    // For a chosen row SyncJobPorts puts the default label back into rows_ as soon as the text is
    // emptied, before ShowSetup.
    SyncJobPorts();
    ShowSetup();
}

void StationWindowLogic::RefreshPorts() {
    if (!InSetup()) {
        return;
    }
    // The rows are copied into job_ first because BuildRows rebuilds from job_: a ticked port
    // keeps its tick and its label.
    SyncJobPorts();
    detected_ = view_.RefreshedPorts();
    BuildRows();
    Check();
}

void StationWindowLogic::SyncJobPorts() {
    // Only chosen rows go into the job, in row order, and an unnamed label follows its place among
    // them: with rows 0 and 2 chosen and unnamed, they get DefaultSlotLabel(0) and
    // DefaultSlotLabel(1).
    job_.choice.ports.clear();
    job_.slotLabels.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!rows_[i].chosen) {
            continue;
        }
        const std::size_t place = job_.choice.ports.size();
        if (!labelNamed_[i]) {
            rows_[i].slotLabel = station::DefaultSlotLabel(place);
        }
        job_.choice.ports.push_back(rows_[i].port);
        job_.slotLabels.push_back(rows_[i].slotLabel);
    }
}

// The job's ports first, in its order, each whether it is there or not; then every other
// detected port, unchosen. At most one row per tile.
void StationWindowLogic::BuildRows() {
    rows_.clear();
    // labelNamed_ runs parallel to rows_, one flag per row.
    labelNamed_.clear();
    std::vector<std::string> jobDevices;
    for (std::size_t i = 0; i < job_.choice.ports.size(); ++i) {
        StationPortRow row;
        row.port = job_.choice.ports[i];
        row.chosen = true;
        // A job with fewer labels than ports gets default labels for the rest.
        row.slotLabel =
            i < job_.slotLabels.size() ? job_.slotLabels[i] : station::DefaultSlotLabel(i);
        const std::optional<std::string> device = DeviceOf(row.port);
        // A port naming no device, or a device discovery did not list, falls through to the
        // existence check below.
        const PortDescription* found = device ? FindPort(detected_, *device) : nullptr;
        std::error_code error;
        if (found != nullptr) {
            row.description = PortChoiceText(*found);
            // Job ports found among the detected ones are noted so the second loop does not list
            // them twice.
            jobDevices.push_back(found->device);
        } else if (device && std::filesystem::exists(PathFromUtf8(*device), error)) {
            // A pseudo-terminal (the emulator) is no hardware that discovery lists, and is there.
            row.description = *device;
        } else {
            // ListProblems reports a chosen absent row as stopping a start.
            row.present = false;
            row.description = Format(Tr("%s – device absent"), row.port);
        }
        // A label equal to its default counts as unnamed, so it follows later renumbering.
        labelNamed_.push_back(row.slotLabel != station::DefaultSlotLabel(i));
        rows_.push_back(std::move(row));
    }
    for (const PortDescription& port : detected_) {
        if (std::find(jobDevices.begin(), jobDevices.end(), port.device) != jobDevices.end()) {
            continue;
        }
        StationPortRow row;
        // The by-id name when discovery has one, else the device.
        row.port = port.byId.value_or(port.device);
        row.description = PortChoiceText(port);
        rows_.push_back(std::move(row));
        labelNamed_.push_back(false);
    }
    // Job ports come first, so only the detected extras are cut unless the job itself has more
    // than kMaxPorts.
    if (rows_.size() > station_ids::kMaxPorts) {
        rows_.resize(station_ids::kMaxPorts);
        labelNamed_.resize(station_ids::kMaxPorts);
    }
    // A job port dropped by the cap leaves job_ here, and labels in rows_ and job_ agree again.
    SyncJobPorts();
}

void StationWindowLogic::Check() {
    // Without both template and table no check runs, and the last results are cleared so no stale
    // encoding or count is shown.
    if (job_.choice.templateFile.empty() || job_.choice.unitsFile.empty()) {
        encoding_.clear();
        unitCount_.clear();
        checkProblems_.clear();
    } else {
        ApplyCheck(station::CheckStationJob(job_, /*openJournal=*/false, nullptr));
    }
    ListProblems();
    ShowSetup();
}

void StationWindowLogic::ApplyCheck(const JobCheck& check) {
    // Encoding and unit count are empty when the plan could not tell them.
    encoding_ = check.plan.readAs ? std::string(TableEncodingName(*check.plan.readAs)) : "";
    unitCount_ = check.plan.unitCount ? ModuleCount(*check.plan.unitCount) : "";
    checkProblems_ = CheckLines(check);
    ListProblems();
}

// What stops a start: the last check's problems, a chosen port that is not there, a choice not
// made.
void StationWindowLogic::ListProblems() {
    // A refused start's extra lines are dropped whenever the problems are relisted; Drain adds
    // them back after the refusal.
    startProblems_.clear();
    problems_ = checkProblems_;
    for (const StationPortRow& row : rows_) {
        if (row.chosen && !row.present) {
            problems_.push_back(Format(Tr("%s: no such port in the system"), row.port));
        }
    }
    const std::vector<std::string> missing = MissingChoices(job_.choice);
    problems_.insert(problems_.end(), missing.begin(), missing.end());
}

void StationWindowLogic::ShowSetup() {
    StationSetupView setup;
    setup.jobFile = jobFile_;
    setup.templateFile = job_.choice.templateFile;
    setup.unitsFile = job_.choice.unitsFile;
    setup.encoding = encoding_;
    setup.unitCount = unitCount_;
    setup.journal = job_.choice.journal;
    setup.stationName = job_.choice.stationName;
    setup.ports = rows_;
    setup.problems = problems_;
    // startProblems_ are shown but kept out of problems_, so they do not stop CanStart.
    setup.problems.insert(setup.problems.end(), startProblems_.begin(), startProblems_.end());
    // Shown again only when it changed: a field being typed in keeps its cursor.
    if (shownSetup_ != setup) {
        view_.ShowSetup(setup);
        shownSetup_ = std::move(setup);
    }
}

// --- The run ------------------------------------------------------------------------------

bool StationWindowLogic::CanStart() const {
    return InSetup() && problems_.empty();
}
bool StationWindowLogic::CanRetryFailed() const {
    // Retrying the failed units needs exactly what a start needs.
    return CanStart();
}

bool StationWindowLogic::CanFinishCurrent() const {
    // Offered only before any interrupt: once level 1 or 2 is asked, asking level 1 changes
    // nothing.
    return (mode_ == StationMode::Starting || mode_ == StationMode::Running) && run_ &&
           run_->Interrupts() == 0;
}

bool StationWindowLogic::CanInterrupt() const {
    // Stays offered after "finish current" (level 1) until level 2 has been asked.
    return Running() && run_ && run_->Interrupts() < 2;
}

void StationWindowLogic::Start() {
    if (CanStart()) {
        StartRun(/*retryFailed=*/false);
    }
}

void StationWindowLogic::RetryFailed() {
    if (CanRetryFailed()) {
        StartRun(/*retryFailed=*/true);
    }
}

void StationWindowLogic::StartRun(bool retryFailed) {
    SyncJobPorts();
    station::StationJob job = job_;
    job.choice.retryFailed = retryFailed;
    retryFailed_ = retryFailed;
    // A password goes only to the journal it was given for; after the journal changes, a start
    // goes without it.
    if (password_ && passwordJournal_ == job.choice.journal) {
        job.choice.password = password_;
    }
    // The previous run is destroyed first; its destructor interrupts at level 2 and waits for its
    // thread.
    run_.reset();
    tiles_.clear();
    counts_ = {};
    // Cleared so the first counts of the new run set it, and the rate counts this run's units
    // only.
    programmedAtStart_.reset();
    // Cleared so the tallies measure up to now again.
    endUs_.reset();
    closeWhenEnded_ = false;
    startUs_ = TheClock().NowUs();
    ListProblems();
    ShowSetup();
    ShowTallies();  // the last run's are gone
    // The run is there before the window hears of the mode, as it asks the Can* queries then.
    run_ = std::make_unique<StationRun>(std::move(job),
                                        StationRun::Options{.wake = options_.wake,
                                                            .portFactory = options_.portFactory,
                                                            .clock = options_.clock,
                                                            .describe = options_.describe});
    SetMode(StationMode::Starting);
}

bool StationWindowLogic::RetryWithPassword(const JobCheck& refused) {
    const station::PlanProblem* problem = PasswordRefusal(refused, job_.choice.journal);
    // A start the operator stopped, or a window closing, is not held up by a question.
    if (problem == nullptr || run_->Interrupts() > 0 || closeWhenEnded_) {
        return false;
    }
    // True when the password already offered was for this journal and was refused.
    const bool ours = password_ && passwordJournal_ == job_.choice.journal;
    std::string prompt = PasswordQuestion(job_.choice.journal);
    if (ours) {
        // The server's own words after the journal it names: why the last one would not do.
        const std::string& reason = problem->status.reason();
        const std::string named = ShownJournalLocation(job_.choice.journal) + ": ";
        // A reason that begins with the shown location and ": " loses that prefix; otherwise the
        // whole reason stands above the question.
        prompt = (reason.starts_with(named) ? reason.substr(named.size()) : reason) + "\n" + prompt;
        password_.reset();  // not offered again by a later start
    }
    std::optional<std::string> password = view_.AskPassword(prompt);
    // A cancelled dialog returns false, and Drain shows the refusal in the setup.
    if (!password) {
        return false;
    }
    password_ = std::move(password);
    passwordJournal_ = job_.choice.journal;
    // Starts the same kind of run again, keeping whether failed units are retried.
    StartRun(retryFailed_);
    return true;
}

void StationWindowLogic::FinishCurrent() {
    if (CanFinishCurrent()) {
        run_->Interrupt(1);
        // The run's end still arrives later through Drain.
        SetMode(StationMode::Finishing);
    }
}

void StationWindowLogic::Interrupt() {
    // The confirmation is asked only when an interrupt is possible.
    if (!CanInterrupt() ||
        !view_.Confirm(Tr("Interrupt programming? The modules in progress will be recorded as "
                          "interrupted."))) {
        return;
    }
    run_->Interrupt(2);
    SetMode(StationMode::Finishing);
}

bool StationWindowLogic::CanWriteReport() const {
    // One report at a time, and none without a journal.
    return !job_.choice.journal.empty() && report_ == nullptr;
}

void StationWindowLogic::WriteReport() {
    if (!CanWriteReport()) {
        return;
    }
    const std::filesystem::path path = StationReportPath(job_.choice, jobFile_);
    // The report shares the run's wake, and Drain looks at the report first on every wake.
    report_ = std::make_unique<StationReport>(job_.choice.journal, path, options_.wake);
    view_.ShowReportStatus(Format(Tr("Writing the report to the file %s…"), Utf8FromPath(path)));
}

void StationWindowLogic::DrainReport() {
    if (report_ == nullptr) {
        return;
    }
    // No outcome yet: this wake was for the run.
    const std::optional<report::ReportStatus> outcome = report_->Outcome();
    if (!outcome) {
        return;
    }
    // The path is copied before the reset, which destroys the StationReport and waits for its
    // thread.
    const std::string path = Utf8FromPath(report_->Path());
    // Reset before any message, so CanWriteReport is true again while the message is up.
    report_.reset();
    if (!outcome->ok()) {
        view_.ShowReportStatus("");
        view_.ShowMessage(
            Format(Tr("The report was not written to the file %s:\n%s"), path, outcome->reason()));
    } else {
        view_.ShowReportStatus(Format(Tr("Report written to the file %s"), path));
        if (!view_.OpenDocument(path)) {
            // The console's own sheet keeps its Polish (PageNotOpenedMessage); the station's
            // window speaks the operator's language.
            view_.ShowMessage(Format(Tr("The file %s was written, but it could not be opened in "
                                        "the browser. Open it by hand."),
                                     path));
        }
    }
    // A close asked while the report was being written happens now if no run goes on.
    CloseIfAsked();
}

void StationWindowLogic::CloseIfAsked() {
    // The window closes only when no run goes on and no report is being written.
    if (closeWhenEnded_ && !Running() && report_ == nullptr) {
        view_.Close();
    }
}

void StationWindowLogic::SetSound(bool on) {
    // Applies from the next drain; sounds drained while it is off are dropped.
    soundOn_ = on;
}

bool StationWindowLogic::CloseRequested() {
    // True closes the window at once; every false keeps it open for CloseIfAsked to close later.
    if (!Running() && report_ == nullptr) {
        return true;
    }
    if (closeWhenEnded_) {
        return false;  // asked already: the window closes once the run has ended
    }
    if (!Running()) {
        // A report being written is opened first; nothing to ask about.
        closeWhenEnded_ = true;
        return false;
    }
    if (!view_.Confirm(Tr("The station is working. Finish after the current modules and close "
                          "the window?"))) {
        return false;
    }
    closeWhenEnded_ = true;
    // Level 1 lets the modules in hand finish before the window closes.
    run_->Interrupt(1);
    SetMode(StationMode::Finishing);
    return false;
}

void StationWindowLogic::Drain() {
    // The report comes first, since any wake may be for either.
    DrainReport();
    if (run_ == nullptr) {
        return;
    }
    StationRun::Report report = run_->Drain();
    if (report.started) {
        const std::vector<std::string>& ports = *report.started;
        // Tiles are rebuilt from the started labels, their slots taken from job_, or defaults past
        // its end.
        tiles_.clear();
        view_.ShowTileCount(ports.size());
        for (std::size_t i = 0; i < ports.size(); ++i) {
            std::string slot =
                i < job_.slotLabels.size() ? job_.slotLabels[i] : station::DefaultSlotLabel(i);
            tiles_.push_back(FirstTile(std::move(slot), ports[i]));
            view_.ShowTile(i, tiles_.back());
        }
        // Only from Starting: a finish asked before the start went through stays Finishing.
        if (mode_ == StationMode::Starting) {
            SetMode(StationMode::Running);
        }
    }
    for (const StationRun::PortReport& port : report.ports) {
        // A report for a port beyond the tiles is skipped.
        if (port.index >= tiles_.size()) {
            continue;
        }
        StationTile tile = tiles_[port.index];
        // ended goes before last, so a Done followed by a Stopped still leaves the verdict on the
        // tile.
        if (port.ended) {
            tile = NextTile(tile, *port.ended);
        }
        if (port.last) {
            tile = NextTile(tile, *port.last);
        }
        // Only changed tiles reach the view.
        if (tile != tiles_[port.index]) {
            tiles_[port.index] = std::move(tile);
            view_.ShowTile(port.index, tiles_[port.index]);
        }
    }
    if (soundOn_) {
        for (const StationSound sound : report.sounds) {
            view_.PlaySound(sound);
        }
    }
    if (report.counts) {
        counts_ = *report.counts;
        // The first counts of the run fix the starting point: 40 then and 52 now means 12 in this
        // run's rate.
        if (!programmedAtStart_) {
            programmedAtStart_ = counts_.programmed;
        }
        ShowTallies();
    }
    if (!report.ended) {
        return;
    }
    // The elapsed time stops here; ShowTallies measures to endUs_ from now on.
    endUs_ = TheClock().NowUs();
    // When the password retry takes over, the new run is already in run_ and nothing more is done.
    if (report.refused && RetryWithPassword(*report.refused)) {
        return;
    }
    if (report.refused) {
        // Back to Setup; Check rereads template and table and relists the problems, clearing
        // startProblems_, before the refusal's lines not already listed are added.
        SetMode(StationMode::Setup);
        // What a start finds beyond the setup's own checks is listed beside them.
        const std::vector<std::string> lines = CheckLines(*report.refused);
        Check();
        for (const std::string& line : lines) {
            if (std::find(problems_.begin(), problems_.end(), line) == problems_.end()) {
                startProblems_.push_back(line);
            }
        }
        ShowSetup();
        view_.ShowMessage(Lines(Tr("The station did not start:"), lines));
    } else {
        ShowTallies();
        // The other stations pane is emptied with the run gone.
        view_.ShowOtherStations({});
        SetMode(StationMode::Ended);
        // A station that ran but could not record everything says so.
        if (report.summary && !report.summary->recorded.ok()) {
            view_.ShowMessage(report.summary->recorded.reason());
        }
    }
    CloseIfAsked();
}

void StationWindowLogic::Tick() {
    // Only while a run goes on do the tallies tick and the other stations refresh.
    if (mode_ == StationMode::Running || mode_ == StationMode::Finishing) {
        ShowTallies();
        view_.ShowOtherStations(run_->OtherStations());
    }
}

void StationWindowLogic::ShowTallies() {
    // After the end the elapsed time stays at the moment the run ended.
    const std::int64_t nowUs = endUs_ ? *endUs_ : TheClock().NowUs();
    view_.ShowTallies(TalliesOf({.counts = counts_,
                                 .programmedAtStart = programmedAtStart_.value_or(0),
                                 .elapsedUs = nowUs - startUs_},
                                options_.timeOfDay));
}

}  // namespace telikon
