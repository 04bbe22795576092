/*
 * Reads and writes a station job: a JSON file holding an operator's choices (template, units
 * table, encoding, journal, station name, lease, ports with slot labels) and fingerprints of the
 * template and the table. Reading caps the size, parses, and checks every member through small
 * helpers that throw NotAJob; ReadStationJob catches that once and returns Damaged. Relative paths
 * are resolved against the job file's folder after a read, and stored relative to it with '/' on a
 * write. CheckStationJob plans the station from the choice, compares the saved fingerprints with
 * the current ones, and starts work only when asked and nothing changed.
 */
#include "StationJob.h"

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <span>

#include "AtomicFile.h"
#include "JournalLocation.h"
#include "RegularFile.h"
#include "Texts.h"
#include "Utf8Path.h"

namespace telikon::station {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A file with any other format text, or none, is refused as no job.
constexpr const char* kFormat = "telikon-station-job";
// Compared exactly, so a job of any other version is Damaged rather than read in part.
constexpr int kVersion = 1;
// A job of sixteen ports is a few kilobytes; anything near this is no job.
constexpr std::size_t kMaxJobBytes = 1024 * 1024;
// Both bounds are inclusive: 5 and 86400 are accepted, 4 is not.
constexpr int kMinLeaseSeconds = 5;
constexpr int kMaxLeaseSeconds = 86400;
// Kept untranslated here; each use passes it through Tr.
constexpr const char* kPasswordAdvice = TrNoop("give it through PGPASSWORD or ~/.pgpass");

// What makes a file no job, said once where it is found and caught once for the message.
struct NotAJob {
    std::string what;
};

// A journal counts as holding a password when the form shown to the operator differs from the
// stored text; a location shown unchanged does not.
bool HoldsPassword(const std::string& journal) {
    return ShownJournalLocation(journal) != journal;
}

// For example, Named("ports[2]", "slot") gives "ports[2].slot", and an empty `where` gives just
// "slot".
std::string Named(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + '.' + key;
}

// Only a missing key is refused; a member present as null is returned, which lets encoding be null
// but not absent.
const Json& Member(const Json& object, const std::string& where, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw NotAJob{Format(Tr("%s is missing"), Named(where, key))};
    }
    return *found;
}

std::string Text(const Json& object, const std::string& where, const char* key) {
    const Json& value = Member(object, where, key);
    if (!value.is_string()) {
        throw NotAJob{Format(Tr("%s is not text"), Named(where, key))};
    }
    return value.get<std::string>();
}

const Json& Object(const Json& value, const std::string& name) {
    if (!value.is_object()) {
        throw NotAJob{Format(Tr("%s is not an object"), name)};
    }
    return value;
}

// The job file's folder, which its relative paths start from.
fs::path FolderOf(const std::string& jobPath) {
    std::error_code error;
    const fs::path absolute = fs::absolute(PathFromUtf8(jobPath), error);
    // If the absolute form cannot be had, the path as given is used. For example, "jobs/a.json"
    // with the current folder /home/x gives /home/x/jobs.
    return (error ? PathFromUtf8(jobPath) : absolute).lexically_normal().parent_path();
}

// A path as the job file keeps it: relative to its folder with '/' between names, so that it
// reads the same on either system; absolute where no relative path leads (another drive).
std::string KeptPath(const fs::path& folder, const std::string& utf8) {
    if (utf8.empty()) {
        return utf8;
    }
    std::error_code error;
    const fs::path absolute = fs::absolute(PathFromUtf8(utf8), error).lexically_normal();
    // The text is kept unchanged when it cannot be made absolute.
    if (error) {
        return utf8;
    }
    const fs::path relative = absolute.lexically_relative(folder);
    // lexically_relative gives an empty path when no relative path leads there, as across drives;
    // the absolute path is kept then.
    if (relative.empty()) {
        return Utf8FromPath(absolute);
    }
    // generic_u8string separates names with '/' on every system; its bytes are copied into a
    // std::string as they are.
    const std::u8string generic = relative.generic_u8string();
    return std::string(reinterpret_cast<const char*>(generic.data()), generic.size());
}

std::string ResolvedPath(const fs::path& folder, const std::string& utf8) {
    if (utf8.empty()) {
        return utf8;
    }
    const fs::path path = PathFromUtf8(utf8);
    // For example, folder /j and "t.bin" give /j/t.bin; an absolute path is kept as it is.
    return Utf8FromPath(path.is_absolute() ? path : (folder / path).lexically_normal());
}

std::string KeptJournal(const fs::path& folder, const std::string& journal) {
    // A journal URI is kept verbatim and never treated as a path.
    return IsJournalUri(journal) ? journal : KeptPath(folder, journal);
}

std::string ResolvedJournal(const fs::path& folder, const std::string& journal) {
    return IsJournalUri(journal) ? journal : ResolvedPath(folder, journal);
}

void ReadPorts(const Json& ports, StationJob& job) {
    if (!ports.is_array()) {
        throw NotAJob{Tr("ports is not an array")};
    }
    // Checked before the loop, so an oversized array adds no port at all.
    if (ports.size() > kMaxStationPorts) {
        throw NotAJob{Format(Tr("more than %s ports"), kMaxStationPorts)};
    }
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string where = "ports[" + std::to_string(i) + "]";
        const Json& port = Object(ports[i], where);
        // Ports and slot labels are pushed in step, so index i of one belongs to index i of the
        // other; WriteStationJob requires the same count.
        job.choice.ports.push_back(Text(port, where, "port"));
        job.slotLabels.push_back(Text(port, where, "slot"));
        // An empty slot label is refused; an empty port text passes here.
        if (job.slotLabels.back().empty()) {
            throw NotAJob{Format(Tr("%s.slot is empty"), where)};
        }
    }
}

// Everything but the paths' folder: the members as the file has them.
void ReadMembers(const Json& file, StationJob& job) {
    // Called only for its check: a file that is not an object is named "the file".
    Object(file, Tr("the file"));
    if (const Json& format = Member(file, "", "format"); format != kFormat) {
        throw NotAJob{Format(Tr("format is not %s"), kFormat)};
    }
    // The version is shown as JSON, so a text version appears quoted in the message.
    if (const Json& version = Member(file, "", "version"); version != kVersion) {
        throw NotAJob{Format(Tr("version %s is not one this telikon reads"), version.dump())};
    }
    job.choice.templateFile = Text(file, "", "template");
    job.choice.unitsFile = Text(file, "", "units");
    // Encoding must be present; null leaves the job's encoding unset.
    if (const Json& encoding = Member(file, "", "encoding"); !encoding.is_null()) {
        if (!encoding.is_string()) {
            throw NotAJob{Format(Tr("%s is not text"), "encoding")};
        }
        job.choice.encoding = TableEncodingNamed(encoding.get<std::string>());
        if (!job.choice.encoding) {
            throw NotAJob{Format(Tr("encoding is not utf-8 or windows-1250: %s"),
                                 encoding.get<std::string>())};
        }
    }
    job.choice.journal = Text(file, "", "journal");
    if (HoldsPassword(job.choice.journal)) {
        throw NotAJob{Format(Tr("journal holds a password (%s)"), Tr(kPasswordAdvice))};
    }
    job.choice.stationName = Text(file, "", "station");
    const Json& lease = Member(file, "", "lease_seconds");
    // The integer check comes first, so get<int> below only ever sees a value from 5 to 86400.
    if (!lease.is_number_integer() || lease < kMinLeaseSeconds || lease > kMaxLeaseSeconds) {
        throw NotAJob{Format(Tr("lease_seconds is not a whole number from %s to %s"),
                             kMinLeaseSeconds, kMaxLeaseSeconds)};
    }
    job.choice.lease = std::chrono::seconds(lease.get<int>());
    ReadPorts(Member(file, "", "ports"), job);
    // Empty fingerprint texts are accepted; CheckStationJob then skips that comparison.
    const Json& fingerprints = Object(Member(file, "", "fingerprints"), "fingerprints");
    job.templateFingerprint = Text(fingerprints, "fingerprints", "template");
    job.tableFingerprint = Text(fingerprints, "fingerprints", "units");
}

JobStatus NotSaved(const std::string& path, const std::string& reason) {
    return JobStatus(JobError::NotSaved, path + ": " + reason);
}

}  // namespace

std::string DefaultSlotLabel(std::size_t index) {
    return "Gniazdo " + std::to_string(index + 1);
}

JobStatus ReadStationJob(const std::string& path, StationJob& job) {
    // One byte beyond the limit lets a longer file fill the buffer, so count exceeds kMaxJobBytes
    // and the file is refused as too large.
    std::vector<std::uint8_t> buffer(kMaxJobBytes + 1);
    std::size_t count = 0;
    if (const ReadStatus read = ReadRegularFileStart(PathFromUtf8(path), buffer, count);
        !read.ok()) {
        return JobStatus(JobError::Unreadable, path + ": " + read.reason());
    }
    if (count > kMaxJobBytes) {
        return JobStatus(JobError::Unreadable, path + ": " + Tr("too large for a station job"));
    }
    // Read into a fresh job so that on any failure the caller's job stays untouched; it is
    // replaced only at the end.
    StationJob read;
    try {
        const Json file = Json::parse(buffer.begin(), buffer.begin() + count);
        ReadMembers(file, read);
    } catch (const Json::parse_error& error) {
        return JobStatus(
            JobError::Damaged,
            path + ": " + Format(Tr("not a station job: not JSON (byte %s)"), error.byte));
    } catch (const NotAJob& problem) {
        return JobStatus(JobError::Damaged,
                         path + ": " + Format(Tr("not a station job: %s"), problem.what));
    }
    // Paths are resolved only after the whole file has passed its checks.
    const fs::path folder = FolderOf(path);
    read.choice.templateFile = ResolvedPath(folder, read.choice.templateFile);
    read.choice.unitsFile = ResolvedPath(folder, read.choice.unitsFile);
    read.choice.journal = ResolvedJournal(folder, read.choice.journal);
    job = std::move(read);
    return {};
}

JobStatus WriteStationJob(const std::string& path, const StationJob& job) {
    // Field by field: the journal's password a window was given (choice.password) is none of them.
    const StationChoice& choice = job.choice;
    // A journal holding a password is refused before anything is written.
    if (HoldsPassword(choice.journal)) {
        return NotSaved(
            path, Format(Tr("a job keeps no password of its journal: %s"), Tr(kPasswordAdvice)));
    }
    if (choice.ports.size() > kMaxStationPorts) {
        return NotSaved(path, Format(Tr("more than %s ports"), kMaxStationPorts));
    }
    // Without this, the loop below would index slotLabels past its end.
    if (job.slotLabels.size() != choice.ports.size()) {
        return NotSaved(path, Tr("the slot labels are not one per port"));
    }
    const fs::path folder = FolderOf(path);
    // ordered_json keeps the keys in the order they are set here.
    nlohmann::ordered_json file;
    file["format"] = kFormat;
    file["version"] = kVersion;
    file["template"] = KeptPath(folder, choice.templateFile);
    file["units"] = KeptPath(folder, choice.unitsFile);
    // No encoding is written as null, which ReadMembers accepts.
    file["encoding"] = choice.encoding ? Json(TableEncodingName(*choice.encoding)) : Json();
    file["journal"] = KeptJournal(folder, choice.journal);
    file["station"] = choice.stationName;
    file["lease_seconds"] = choice.lease.count();
    file["ports"] = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < choice.ports.size(); ++i) {
        file["ports"].push_back({{"port", choice.ports[i]}, {"slot", job.slotLabels[i]}});
    }
    file["fingerprints"] = {{"template", job.templateFingerprint}, {"units", job.tableFingerprint}};
    std::string text;
    try {
        text = file.dump(2) + '\n';
    } catch (const Json::type_error&) {
        // The dump throws type_error on text that is not valid UTF-8; that is caught here as a
        // NotSaved status.
        return NotSaved(path, Tr("a path, name or slot label is not UTF-8 text"));
    }
    if (const WriteStatus written = WriteFileAtomically(
            PathFromUtf8(path),
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        !written.ok()) {
        return NotSaved(path, written.reason());
    }
    return {};
}

JobCheck CheckStationJob(const StationJob& job, bool openJournal,
                         const std::atomic<int>* interrupts) {
    JobCheck check;
    check.plan = CheckStation(job.choice);
    check.templateFingerprint = check.plan.templateFingerprint;
    check.tableFingerprint = check.plan.tableFingerprint;
    // A job never saved has nothing to compare with; a file that cannot be read now is among
    // the plan's problems.
    const auto compare = [&check](const std::string& saved, const std::string& now, JobError error,
                                  const std::string& file) {
        // Both fingerprints must be non-empty to count as a change: a saved "" against a current
        // "1A2B" is no change.
        if (!saved.empty() && !now.empty() && saved != now) {
            check.changed.emplace_back(
                error, Format(Tr("%s changed since the job was saved; save the job again"), file));
        }
    };
    compare(job.templateFingerprint, check.templateFingerprint, JobError::TemplateChanged,
            job.choice.templateFile);
    compare(job.tableFingerprint, check.tableFingerprint, JobError::TableChanged,
            job.choice.unitsFile);
    // Without a journal to open, only the plan and the comparison are returned.
    if (!openJournal) {
        return check;
    }
    if (!check.changed.empty()) {
        // Nothing of a changed job is opened or joined: a floor's batch would be laid out by it.
        check.plan.ready.reset();
        return check;
    }
    StartPlannedWork(check.plan, job.choice, interrupts);
    return check;
}

}  // namespace telikon::station
