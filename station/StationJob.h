#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "StationPlan.h"
#include "Status.h"

namespace telikon::station {

// A station's job as an engineer prepares it once and an operator runs it: what to program,
// where to record it, and which ports under which slot labels. Kept in a .tkj file (JSON).
struct StationJob {
    // Paths in it are absolute once read: a job file keeps them relative to itself, so that a
    // folder of a job, its template and its table can be moved or copied to another machine.
    StationChoice choice;
    // One per port of choice.ports, in the same order: "Gniazdo 1", "Gniazdo 2", ... unless the
    // engineer named them after the fixture ("A1", "Lewy").
    std::vector<std::string> slotLabels;
    // TemplateFingerprint and TableFingerprint of the template and the table as they were when
    // the job was saved; empty in a job not saved yet.
    std::string templateFingerprint;
    std::string tableFingerprint;
};

// The ports a job, and the station window, take at most.
inline constexpr std::size_t kMaxStationPorts = 16;

// The slot label a port gets when nobody named it: "Gniazdo 1" for index 0.
std::string DefaultSlotLabel(std::size_t index);

enum class JobError {
    None,
    Unreadable,       // no such file, no regular file, no permission, too large
    Damaged,          // not JSON, or not a job: a member missing or of the wrong kind
    TemplateChanged,  // the template is not the one the job was saved with
    TableChanged,     // the units table is not the one the job was saved with
    NotSaved,         // the file could not be written
};
using JobStatus = Status<JobError>;

// Reads a job file. Damaged with one line saying what is wrong for a file that is no job; its
// paths come back absolute, resolved against the job file's folder. A journal URI keeps no
// password: one in the file is refused as damaged.
JobStatus ReadStationJob(const std::string& path, StationJob& job);

// Writes `job` through the one atomic writer, its paths relative to the job file's folder where
// they can be (a path on another drive stays absolute). A password in a journal URI is never
// written: it is refused (NotSaved) before anything is written.
JobStatus WriteStationJob(const std::string& path, const StationJob& job);

// What checking a job as a start would check it found.
struct JobCheck {
    // The plan's problems (template, table with its lines, ports, journal), then a changed
    // template or table (TemplateChanged/TableChanged as PlanProblems are not: see `changed`).
    StationPlan plan;
    // The template or the table differs from the one the job was saved with: which, in one line
    // for the operator ("site.tkn changed since the job was saved; save the job again").
    std::vector<JobStatus> changed;
    // The fingerprints of the template and the table as they are now, for a job to be saved with;
    // empty when either could not be read.
    std::string templateFingerprint;
    std::string tableFingerprint;

    bool CanStart() const { return plan.ready != nullptr && changed.empty(); }
};

// Plans the job's station (see PlanStation) and compares the fingerprints; with `openJournal`
// false, nothing is opened or joined: only the template, the table and the ports are checked, as
// a window checks them while the job is being set up or saved.
JobCheck CheckStationJob(const StationJob& job, bool openJournal,
                         const std::atomic<int>* interrupts);

}  // namespace telikon::station
