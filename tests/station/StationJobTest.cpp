// A station's job file: written and read back wherever its folder went, refused when damaged,
// and checked as a start would check it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "ImageLayout.h"
#include "StationJob.h"
#include "TempDir.h"
#include "Utf8Path.h"

namespace telikon::station {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Reads the whole file as raw bytes and copies them into a string without any conversion, so the
// JSON parser and the password search both see exactly what was written.
std::string TextOf(const fs::path& file) {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

// A job in the folder "site" of a temporary folder: its template and table there, with the
// table's folder below it and the journal beside the folder. Public: the cases' lambdas change
// its files.
class StationJobTest : public ::testing::Test {
  public:
    // Builds the folder "site" with "tables" inside it, writes a template from a default image and
    // a two-row table, and fills the job with absolute paths. The journal sits beside "site", not
    // in it. There are two ports with one slot label each, and the second label is non-ASCII so
    // that UTF-8 text has to survive the round trip.
    StationJobTest() {
        // Creates "site" and "site/tables" in one call, so WriteTable can write at once.
        fs::create_directories(dir_ / "site" / "tables");
        ConfigImage image{};
        EXPECT_TRUE(WriteConfigFile(dir_ / "site" / "site.tkn", image).ok());
        WriteTable("unit,phone1\nA-01,600100200\nA-02,600100201\n");
        job_.choice.templateFile = Path("site/site.tkn");
        job_.choice.unitsFile = Path("site/tables/units.csv");
        job_.choice.journal = Path("estate.sqlite");
        job_.choice.ports = {"COM3", "/dev/serial/by-id/usb-adapter-if00-port0"};
        // One label per port. Removing one gives the "not one per port" refusal checked below.
        job_.slotLabels = {DefaultSlotLabel(0), "Lewy żółty"};
    }

    // With the system's own separators, as a job's paths are read back.
    std::string Path(const std::string& name) const {
        // make_preferred turns separators into the system's own, so these strings compare equal to
        // the paths ReadStationJob gives back, on Windows too.
        return Utf8FromPath((dir_ / name).make_preferred());
    }
    void WriteTable(const std::string& text) const {
        // Overwrites the table in place. The fingerprint test uses this to change the table's
        // contents under a saved job.
        test::WriteBytes(dir_ / "site" / "tables" / "units.csv", {text.begin(), text.end()});
    }
    // The job file lies in "site", so its stored relative paths are measured from "site".
    std::string JobFile() const { return Path("site/job.tkj"); }

    TempDir dir_;
    StationJob job_;
    // Handed by pointer to every check. No case here ever changes it from 0.
    std::atomic<int> interrupts_{0};
};

// Compares every field the file carries. The password is left out because the file never keeps it.
void ExpectSameJob(const StationJob& read, const StationJob& written) {
    EXPECT_EQ(read.choice.templateFile, written.choice.templateFile);
    EXPECT_EQ(read.choice.unitsFile, written.choice.unitsFile);
    EXPECT_EQ(read.choice.encoding, written.choice.encoding);
    EXPECT_EQ(read.choice.journal, written.choice.journal);
    EXPECT_EQ(read.choice.stationName, written.choice.stationName);
    EXPECT_EQ(read.choice.lease, written.choice.lease);
    EXPECT_EQ(read.choice.ports, written.choice.ports);
    EXPECT_EQ(read.slotLabels, written.slotLabels);
    EXPECT_EQ(read.templateFingerprint, written.templateFingerprint);
    EXPECT_EQ(read.tableFingerprint, written.tableFingerprint);
}

// The file keeps its paths relative to its own folder, so the job reads whole after the folders
// moved; a URI journal is kept as it is.
TEST_F(StationJobTest, ReadsBackWhatWasWrittenAfterTheFoldersMoved) {
    // Gives every optional field a value, so that each one has to round-trip.
    job_.choice.encoding = TableEncoding::Windows1250;
    job_.choice.stationName = "stanowisko-1";
    job_.choice.lease = std::chrono::seconds(300);
    job_.templateFingerprint = "0123456789abcdef";
    job_.tableFingerprint = "fedcba9876543210";
    ASSERT_TRUE(WriteStationJob(JobFile(), job_).ok());

    // Parses the stored text itself, so the layout on disk is checked and not only the round trip.
    const nlohmann::json file = nlohmann::json::parse(TextOf(dir_ / "site" / "job.tkj"));
    EXPECT_EQ(file["format"], "telikon-station-job");
    EXPECT_EQ(file["version"], 1);
    // Each path is stored relative to the job file's folder: "site.tkn" beside it,
    // "tables/units.csv" below it, and "../estate.sqlite" one level up. They are written with '/'
    // whatever the system.
    EXPECT_EQ(file["template"], "site.tkn");
    EXPECT_EQ(file["units"], "tables/units.csv");
    EXPECT_EQ(file["journal"], "../estate.sqlite");
    EXPECT_EQ(file["encoding"], "Windows-1250");
    // Each port entry keeps its port and its slot label together. The non-ASCII label is stored
    // unchanged.
    EXPECT_EQ(file["ports"][1]["slot"], "Lewy żółty");

    // Moves "site" under "moved" while estate.sqlite stays where it was. The stored
    // "../estate.sqlite" now resolves to moved/estate.sqlite, a file that does not exist, and
    // reading still succeeds.
    fs::create_directory(dir_ / "moved");
    fs::rename(dir_ / "site", dir_ / "moved" / "site");
    StationJob read;
    ASSERT_TRUE(ReadStationJob(Path("moved/site/job.tkj"), read).ok());
    // The expected job is the written one with its three paths resolved again against the new
    // folder.
    StationJob moved = job_;
    moved.choice.templateFile = Path("moved/site/site.tkn");
    moved.choice.unitsFile = Path("moved/site/tables/units.csv");
    moved.choice.journal = Path("moved/estate.sqlite");
    ExpectSameJob(read, moved);

    // Unsaved fingerprints and a guessed encoding read back as such; a URI stays a URI.
    job_ = StationJob{job_.choice, {"A1", "B1"}, "", ""};
    // With no encoding the table's encoding is left to be guessed, and it must read back as unset.
    job_.choice.encoding.reset();
    // A URI is not a path, so it is stored and read back verbatim and never made relative.
    job_.choice.journal = "postgresql://station@db.example.com/production?sslmode=require";
    ASSERT_TRUE(WriteStationJob(Path("moved/site/job.tkj"), job_).ok());
    ASSERT_TRUE(ReadStationJob(Path("moved/site/job.tkj"), read).ok());
    ExpectSameJob(read, job_);
}

// The password a window was given beside the URI stays in memory: it is no field of the file.
TEST_F(StationJobTest, APasswordBesideTheUriIsNeverWritten) {
    // This URI carries no password of its own. A URI that did would be refused on writing.
    job_.choice.journal = "postgresql://station@db.example.com/production?sslmode=verify-full";
    job_.choice.password = "hasło-stacji";
    ASSERT_TRUE(WriteStationJob(JobFile(), job_).ok());
    // Searches the raw bytes of the file, so the password cannot hide in any field.
    EXPECT_EQ(TextOf(dir_ / "site" / "job.tkj").find("hasło-stacji"), std::string::npos);
    StationJob read;
    ASSERT_TRUE(ReadStationJob(JobFile(), read).ok());
    // The password is in memory only, so a job read from a file never has one.
    EXPECT_EQ(read.choice.password, std::nullopt);
    ExpectSameJob(read, job_);
}

// Every way a file can fail to be a job is one line naming what is wrong, and leaves the job
// given as it was.
TEST_F(StationJobTest, ADamagedJobIsOneLineSayingWhatIsWrong) {
    // Writes a good job once and keeps its parsed JSON. Every case below spoils its own copy of
    // it.
    ASSERT_TRUE(WriteStationJob(JobFile(), job_).ok());
    const nlohmann::json good = nlohmann::json::parse(TextOf(dir_ / "site" / "job.tkj"));
    struct Case {
        std::function<void(nlohmann::json&)> spoil;
        std::string what;
    };
    // Seventeen well-formed entries, so the only thing wrong is the count, one over the limit of
    // 16.
    const auto seventeenPorts = [](nlohmann::json& j) {
        j["ports"] = nlohmann::json::array();
        for (int i = 0; i < 17; ++i) {
            j["ports"].push_back({{"port", "COM1"}, {"slot", "A"}});
        }
    };
    // Each case spoils one field of an otherwise good file. The expected text names that field,
    // down to its array index and member, for example "ports[1].slot".
    const Case cases[] = {
        {[](nlohmann::json& j) { j = nlohmann::json::array(); }, "the file is not an object"},
        {[](nlohmann::json& j) { j["format"] = "telikon-config"; },
         "format is not telikon-station-job"},
        {[](nlohmann::json& j) { j["version"] = 2; }, "version 2 is not one this telikon reads"},
        {[](nlohmann::json& j) { j.erase("template"); }, "template is missing"},
        {[](nlohmann::json& j) { j["units"] = 7; }, "units is not text"},
        {[](nlohmann::json& j) { j["encoding"] = "latin-2"; },
         "encoding is not utf-8 or windows-1250: latin-2"},
        {[](nlohmann::json& j) { j["encoding"] = false; }, "encoding is not text"},
        {[](nlohmann::json& j) { j["journal"] = "postgresql://st:tajne@db/production"; },
         "journal holds a password (give it through PGPASSWORD or ~/.pgpass)"},
        {[](nlohmann::json& j) { j["journal"] = "postgres://db/production?password=tajne"; },
         "journal holds a password (give it through PGPASSWORD or ~/.pgpass)"},
        {[](nlohmann::json& j) { j.erase("station"); }, "station is missing"},
        {[](nlohmann::json& j) { j["lease_seconds"] = "120"; },
         "lease_seconds is not a whole number from 5 to 86400"},
        {[](nlohmann::json& j) { j["lease_seconds"] = 4; },
         "lease_seconds is not a whole number from 5 to 86400"},
        {[](nlohmann::json& j) { j["ports"] = "COM3"; }, "ports is not an array"},
        {seventeenPorts, "more than 16 ports"},
        {[](nlohmann::json& j) { j["ports"][1] = "COM4"; }, "ports[1] is not an object"},
        {[](nlohmann::json& j) { j["ports"][0]["port"] = 3; }, "ports[0].port is not text"},
        {[](nlohmann::json& j) { j["ports"][1].erase("slot"); }, "ports[1].slot is missing"},
        {[](nlohmann::json& j) { j["ports"][0]["slot"] = ""; }, "ports[0].slot is empty"},
        {[](nlohmann::json& j) { j.erase("fingerprints"); }, "fingerprints is missing"},
        {[](nlohmann::json& j) { j["fingerprints"] = nlohmann::json::array(); },
         "fingerprints is not an object"},
        {[](nlohmann::json& j) { j["fingerprints"]["units"] = nullptr; },
         "fingerprints.units is not text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy of the good JSON for each case, so the spoils never add up.
        nlohmann::json spoiled = good;
        c.spoil(spoiled);
        const std::string text = spoiled.dump();
        test::WriteBytes(dir_ / "site" / "job.tkj", {text.begin(), text.end()});
        // Pre-filled with job_, so that ExpectSameJob proves a failed read left the given job
        // untouched.
        StationJob read = job_;
        const JobStatus status = ReadStationJob(JobFile(), read);
        EXPECT_EQ(status.code(), JobError::Damaged);
        // Every reason has the same shape: the file's path, then ": not a station job: ", then the
        // case's text.
        EXPECT_EQ(status.reason(), JobFile() + ": not a station job: " + c.what);
        ExpectSameJob(read, job_);
    }

    // Truncated JSON. The rest of the message comes from the parser, so only the prefix is
    // checked.
    test::WriteBytes(dir_ / "site" / "job.tkj", {'{', '"', 'a'});
    StationJob read;
    JobStatus status = ReadStationJob(JobFile(), read);
    EXPECT_EQ(status.code(), JobError::Damaged);
    EXPECT_TRUE(status.reason().starts_with(JobFile() + ": not a station job: not JSON"))
        << status.reason();

    // No file, or no regular one: unreadable, and a folder is never read as one.
    for (const std::string& path : {Path("none.tkj"), Path("site")}) {
        status = ReadStationJob(path, read);
        EXPECT_EQ(status.code(), JobError::Unreadable) << path;
        EXPECT_TRUE(status.reason().starts_with(path + ": ")) << status.reason();
    }
}

// What no file may keep is refused before anything is written.
TEST_F(StationJobTest, AJobThatCannotBeKeptIsNotWritten) {
    struct Case {
        std::function<void(StationJob&)> spoil;
        std::string reason;
    };
    // Three refusals: a password inside the URI, seventeen ports with matching labels so only the
    // count fails, and one label too few.
    const Case cases[] = {
        {[](StationJob& job) { job.choice.journal = "postgresql://st:tajne@db/production"; },
         "a job keeps no password of its journal: give it through PGPASSWORD or ~/.pgpass"},
        {[](StationJob& job) {
             job.choice.ports.assign(17, "COM1");
             job.slotLabels.assign(17, "A");
         },
         "more than 16 ports"},
        {[](StationJob& job) { job.slotLabels.pop_back(); },
         "the slot labels are not one per port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Each case spoils its own copy, so the fixture's job stays good.
        StationJob job = job_;
        c.spoil(job);
        const JobStatus status = WriteStationJob(JobFile(), job);
        EXPECT_EQ(status.code(), JobError::NotSaved);
        EXPECT_EQ(status.reason(), JobFile() + ": " + c.reason);
        // The fixture is fresh for each test and nothing was written before this, so an absent
        // file proves the refusal came before any write.
        EXPECT_FALSE(fs::exists(dir_ / "site" / "job.tkj"));
    }
}

// Checked without its journal, a job opens nothing; saved with the fingerprints it found, a job
// whose template or table changed since is refused with the file that changed, before its
// journal is opened.
TEST_F(StationJobTest, ACheckComparesTheSavedFingerprintsBeforeOpeningTheJournal) {
    // false: the journal is not opened, so no work is set up and no journal file is created.
    JobCheck check = CheckStationJob(job_, false, &interrupts_);
    EXPECT_TRUE(check.CanStart());
    // The count comes from the fixture's two-row table.
    EXPECT_EQ(check.plan.unitCount, 2u);
    ASSERT_NE(check.plan.ready, nullptr);
    EXPECT_EQ(check.plan.ready->Setup().work, nullptr);
    // Both fingerprints are 16 characters long.
    EXPECT_EQ(check.templateFingerprint.size(), 16u);
    EXPECT_EQ(check.tableFingerprint.size(), 16u);
    EXPECT_FALSE(fs::exists(dir_ / "estate.sqlite"));

    // Stores what the check found, as though the job had just been saved.
    job_.templateFingerprint = check.templateFingerprint;
    job_.tableFingerprint = check.tableFingerprint;
    struct Case {
        std::function<void(StationJobTest&)> change;
        std::vector<JobError> changed;
    };
    // Three cases: nothing changed; the template rewritten with one field set to a different
    // value; the table with one phone number altered. Only the matching error is expected in each
    // case.
    const Case cases[] = {
        {[](StationJobTest&) {}, {}},
        {[](StationJobTest& t) {
             ConfigImage image{};
             image[field::kGsmNetwork] = 26;
             EXPECT_TRUE(WriteConfigFile(t.dir_ / "site" / "site.tkn", image).ok());
         },
         {JobError::TemplateChanged}},
        {[](StationJobTest& t) { t.WriteTable("unit,phone1\nA-01,600100200\nA-02,600100299\n"); },
         {JobError::TableChanged}},
    };
    for (const Case& c : cases) {
        // The cases have no names, so the trace shows how many changes are expected.
        SCOPED_TRACE(c.changed.size());
        c.change(*this);
        // The comparison comes before the journal is opened, so both ways must report the same
        // changes.
        for (const bool openJournal : {false, true}) {
            // The old check is reset first. In a direct assignment the new check would be built,
            // opening the journal, while the old check still held it.
            check = {};  // its journal closed first
            check = CheckStationJob(job_, openJournal, &interrupts_);
            ASSERT_EQ(check.changed.size(), c.changed.size());
            for (std::size_t i = 0; i < c.changed.size(); ++i) {
                // Picks the path that the reason for this error must name.
                const std::string& file = c.changed[i] == JobError::TemplateChanged
                                              ? job_.choice.templateFile
                                              : job_.choice.unitsFile;
                EXPECT_EQ(check.changed[i].code(), c.changed[i]);
                EXPECT_EQ(check.changed[i].reason(),
                          file + " changed since the job was saved; save the job again");
            }
            EXPECT_EQ(check.CanStart(), c.changed.empty());
            // The journal file appears only when opening was asked for and nothing changed. A
            // changed file stops the check before the journal.
            EXPECT_EQ(fs::exists(dir_ / "estate.sqlite"), openJournal && c.changed.empty());
            if (check.CanStart() && openJournal) {
                EXPECT_NE(check.plan.ready->Setup().work, nullptr);
            }
        }
        // Saved again with what the check found, the job starts.
        job_.templateFingerprint = check.templateFingerprint;
        job_.tableFingerprint = check.tableFingerprint;
        check = {};
        check = CheckStationJob(job_, true, &interrupts_);
        EXPECT_TRUE(check.CanStart());
        // Closes the journal. Then the file is removed, so the next case's existence check starts
        // from nothing.
        check = {};
        fs::remove(dir_ / "estate.sqlite");
    }
}

}  // namespace
}  // namespace telikon::station
