/*
 * Turns an operator's StationChoice into a StationPlan in two stages that share one ReadyStation.
 * CheckStation reads the template, reads and decodes the units table, reads its rows against the
 * template, and resolves the ports. It stops at the first problem, except for the table's row
 * problems, which are all collected. StartPlannedWork then either joins a shared floor, when the
 * journal is a URI, or opens a journal file and builds a LocalWork over the ready station's units.
 * If that fails it drops the plan's readiness. PlanStation runs the two stages in that order; a
 * window can run CheckStation alone.
 */
#include "StationPlan.h"

#include <cstdint>
#include <memory>
#include <set>
#include <span>

#include "ConfigFile.h"
#include "Fingerprint.h"
#include "JournalLocation.h"
#include "LocalWork.h"
#include "PostgresFloor.h"
#include "RegularFile.h"
#include "StationName.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace telikon::station {

namespace {

// A units table is read whole; one larger than this is not a table of modules.
constexpr std::uintmax_t kMaxTableBytes = 16 * 1024 * 1024;

// A problem with no place in the table: `row` stays empty, so a front end lists it as one message,
// not as a table line.
PlanProblem Problem(PlanError error, std::string text) {
    return {PlanStatus(error, std::move(text)), std::nullopt};
}

// "FILE:LINE: column: reason", every problem of the table at once, so that it is mended in one go.
PlanProblem AtTableLine(PlanError error, const std::string& path, const TableProblem& problem) {
    return {PlanStatus(error, path + ':' + std::to_string(problem.line) + ": " +
                                  (problem.column.empty() ? "" : problem.column + ": ") +
                                  problem.reason),
            problem};
}

// Read as a configuration file is: a pipe or a device under the name is refused unopened, so the
// station can never wait on one.
std::optional<PlanProblem> ReadTableBytes(const std::string& path, std::string& bytes) {
    // Left uninitialised: only the pages the file fills take memory.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxTableBytes + 1);
    // The span is one byte longer than the limit, so a file that overflows it shows as count ==
    // kMaxTableBytes + 1. A file of exactly kMaxTableBytes still passes the check below.
    std::size_t count = 0;
    if (const ReadStatus read = ReadRegularFileStart(
            PathFromUtf8(path), std::span(buffer.get(), kMaxTableBytes + 1), count);
        !read.ok()) {
        return Problem(PlanError::TableUnreadable, path + ": " + read.reason());
    }
    if (count > kMaxTableBytes) {
        return Problem(PlanError::TableTooLarge, path + ": " + Tr("too large for a units table"));
    }
    // Only `count` bytes are copied, so `bytes` is as long as the file and not as long as the
    // buffer.
    bytes.assign(buffer.get(), buffer.get() + count);
    return std::nullopt;
}

// Duplicates are found by the resolved device, not by the typed text, so two different spellings
// that open one device are refused. The second one is named. `ports` may be partly filled when a
// problem comes back; the plan is then not ready anyway.
std::optional<PlanProblem> ResolvePorts(const std::vector<std::string>& texts,
                                        std::vector<PortName>& ports) {
    std::set<std::string> devices;
    for (const std::string& text : texts) {
        PortName port;
        if (const PortTextStatus resolved = ResolvePort(text, port); !resolved.ok()) {
            return Problem(PlanError::NotAPort, resolved.reason());
        }
        if (!devices.insert(port.device).second) {
            return Problem(PlanError::PortGivenTwice,
                           Format(Tr("'%s' names a port given before"), text));
        }
        ports.push_back(port);
    }
    return std::nullopt;
}

// The units' journal opened, or the floor joined. A database that cannot be used, or a floor this
// station may not join, is a setting to mend, as a bad path is; a journal file another station
// holds is a run that could not be made.
std::optional<PlanProblem> StartWork(const StationChoice& choice,
                                     const std::atomic<int>* interrupts, const StationPlan& plan,
                                     const std::vector<UnitRow>& units,
                                     const std::string& shownJournal,
                                     std::unique_ptr<Journal>& journal,
                                     std::unique_ptr<StationWork>& work) {
    // The name goes to the floor and to the journal file alike.
    const std::string station =
        choice.stationName.empty() ? DefaultStationName() : choice.stationName;
    // A URI means a shared database floor; anything else is taken as a journal file path.
    if (IsJournalUri(choice.journal)) {
        FloorSetup shared;
        shared.uri = choice.journal;
        shared.station = station;
        shared.templateFingerprint = plan.templateFingerprint;
        shared.tableFingerprint = plan.tableFingerprint;
        shared.units = &units;
        shared.lease = choice.lease;
        shared.maxFailures = choice.maxFailures;
        shared.retryFailed = choice.retryFailed;
        shared.interrupts = interrupts;
        shared.password = choice.password;
        std::unique_ptr<SharedFloor> floor;
        if (const JournalStatus joined = JoinPostgresFloor(shared, floor); !joined.ok()) {
            PlanProblem problem =
                Problem(PlanError::FloorRefused, shownJournal + ": " + joined.reason());
            // Set apart from the message so that a front end can ask for the password and try the
            // start again.
            problem.passwordRefused = joined.code() == JournalError::PasswordRefused;
            return problem;
        }
        work = std::move(floor);
        return std::nullopt;
    }
    // `journal` is assigned before LocalWork is built over `*journal`, and it is owned by the
    // ReadyStation. Its work_ is declared after journal_, so the work is destroyed first.
    if (const JournalStatus opened = OpenJournalForStation(choice.journal, station, journal);
        !opened.ok()) {
        return Problem(PlanError::JournalUnusable, shownJournal + ": " + opened.reason());
    }
    // LocalWork reports reading the journal through this out-parameter, so it is checked only
    // after construction. On failure `local` is discarded and `work` stays unset.
    JournalStatus read;
    auto local =
        std::make_unique<LocalWork>(units, *journal, choice.maxFailures, read, choice.retryFailed);
    if (!read.ok()) {
        return Problem(PlanError::JournalUnusable, shownJournal + ": " + read.reason());
    }
    work = std::move(local);
    return std::nullopt;
}

}  // namespace

// Only a journal file that could not be opened or read counts as a failed run. Every other error,
// FloorRefused included, is a choice for the operator to mend.
ProblemClass ClassOf(PlanError error) {
    switch (error) {
        case PlanError::JournalUnusable:
            return ProblemClass::Failed;
        case PlanError::None:
        case PlanError::TemplateUnusable:
        case PlanError::TableUnreadable:
        case PlanError::TableTooLarge:
        case PlanError::TableNotText:
        case PlanError::TableRejected:
        case PlanError::NotAPort:
        case PlanError::PortGivenTwice:
        case PlanError::FloorRefused:
            break;
    }
    return ProblemClass::BadInput;
}

ReadyStation::~ReadyStation() = default;

// Template and ports are copied into the setup. `work` is a non-owning pointer into this station,
// null until StartPlannedWork succeeds.
StationSetup ReadyStation::Setup() const {
    StationSetup setup;
    setup.templateImage = templateImage_;
    setup.ports = ports_;
    setup.work = work_.get();
    return setup;
}

StationPlan CheckStation(const StationChoice& choice) {
    StationPlan plan;
    // Appends the problem and moves the plan out. Each use returns at once, so the moved-from plan
    // is never touched again.
    const auto refuse = [&plan](PlanProblem problem) {
        plan.problems.push_back(std::move(problem));
        return std::move(plan);
    };
    // Plain new, because ReadyStation's constructor is private and only this function and
    // StartPlannedWork are its friends.
    std::unique_ptr<ReadyStation> ready(new ReadyStation);
    if (const ReadStatus read =
            ReadConfigFile(PathFromUtf8(choice.templateFile), ready->templateImage_);
        !read.ok()) {
        return refuse(
            Problem(PlanError::TemplateUnusable, choice.templateFile + ": " + read.reason()));
    }
    // Taken before the table is read, so a plan refused for its table still carries the template's
    // fingerprint.
    plan.templateFingerprint = TemplateFingerprint(ready->templateImage_);
    {
        // The table's bytes and its text are let go once its rows are read: opening the journal
        // (upgrading and indexing one of an earlier form) wants the memory more.
        std::string bytes;
        if (auto problem = ReadTableBytes(choice.unitsFile, bytes)) {
            return refuse(std::move(*problem));
        }
        const TableText decoded = DecodeTableText(bytes, choice.encoding);
        if (decoded.problem) {
            return refuse(AtTableLine(PlanError::TableNotText, choice.unitsFile, *decoded.problem));
        }
        // Set before the rows are read, so a refusal of the rows can say which encoding they were
        // read in.
        plan.readAs = decoded.encoding;
        // Swapping with an empty string releases the capacity of up to 16 MiB, which clear() alone
        // need not do. The decoded text lives on until the block ends, after the rows are moved
        // out.
        std::string().swap(bytes);
        UnitsTable table = ReadUnitsTable(decoded.utf8, ready->templateImage_);
        for (const TableProblem& problem : table.problems) {
            plan.problems.push_back(
                AtTableLine(PlanError::TableRejected, choice.unitsFile, problem));
        }
        // Every row problem is listed, but none of them lets the ports or the journal be touched.
        if (!plan.problems.empty()) {
            return plan;
        }
        ready->units_ = std::move(table.rows);
    }
    plan.unitCount = ready->units_.size();
    plan.tableFingerprint = TableFingerprint(ready->units_);
    // Ports are resolved only once the table has no problem, so a bad table is reported before any
    // port text is checked.
    if (auto problem = ResolvePorts(choice.ports, ready->ports_)) {
        return refuse(std::move(*problem));
    }
    ready->shownJournal_ = ShownJournalLocation(choice.journal);
    plan.ready = std::move(ready);
    return plan;
}

void StartPlannedWork(StationPlan& plan, const StationChoice& choice,
                      const std::atomic<int>* interrupts) {
    // A plan CheckStation refused is left with its problems as they are.
    if (!plan.ready) {
        return;
    }
    ReadyStation& ready = *plan.ready;
    if (auto problem = StartWork(choice, interrupts, plan, ready.units_, ready.shownJournal_,
                                 ready.journal_, ready.work_)) {
        plan.problems.push_back(std::move(*problem));
        // Resetting destroys the ReadyStation, including a journal file opened before LocalWork
        // failed to read it.
        plan.ready.reset();
    }
}

StationPlan PlanStation(const StationChoice& choice, const std::atomic<int>* interrupts) {
    StationPlan plan = CheckStation(choice);
    StartPlannedWork(plan, choice, interrupts);
    return plan;
}

}  // namespace telikon::station
