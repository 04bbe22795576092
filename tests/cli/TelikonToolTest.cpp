/*
 * Runs the built telikon executable as a child process in a scratch folder and checks its exit
 * status, stdout and stderr for each subcommand. The Telikon helper fixes the executable and an
 * optional stdout redirection. Library calls such as WriteConfigFile, ReadConfigFile and the
 * SQLite journal prepare the inputs and check what the tool wrote. The exit codes asserted follow
 * one rule: 0 for success; 1 for a difference, a refused unit or output that could not be written;
 * 2 for bad input or usage, which the tests that count lines expect as a single stderr line.
 * Several station and journal tests also check that a refused run leaves no journal or output file
 * behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Checksum.h"
#include "ConfigFile.h"
#include "ImageLayout.h"
#include "PhoneNumber.h"
#include "PortName.h"
#include "ProgramVersion.h"
#include "ScopedEnvironment.h"
#include "SqliteJournal.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::cli {
namespace {

using test::ReadBytes;
using test::RunTool;
using test::ScopedEnvironment;
using test::TempDir;
using test::ToolRun;
using test::WriteBytes;

// Runs the tool in `dir` with the arguments and an optional shell redirection of stdout.
ToolRun Telikon(const TempDir& dir, const std::vector<std::string>& args,
                const std::string& stdoutTo = "") {
    // The empty fourth argument adds nothing before the command; tests that need variables changed
    // for the run call RunTool directly with them there.
    return RunTool(TELIKON_EXECUTABLE, dir, args, "", stdoutTo);
}

// Under gtest's rules a failed ASSERT returns only from this helper, not from the calling test,
// which goes on and then fails at its own checks on the missing or old file.
void Save(const std::filesystem::path& file, ConfigImage image) {
    ASSERT_TRUE(WriteConfigFile(file, image).ok());
}

// Counts newline characters, so a message ending in a newline counts 1 and a message with no
// trailing newline counts 0.
int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(TelikonToolTest, NewWritesTheZeroConfigurationAndKeepsExistingFiles) {
    TempDir dir;
    ToolRun run = Telikon(dir, {"new", "fresh.tkn"});
    EXPECT_EQ(run.code, 0) << run.err;
    ConfigImage image;
    // Filled with 0x55 before the read, so the all-zero comparison below can pass only if the read
    // overwrote every byte.
    image.fill(0x55);
    EXPECT_EQ(ReadConfigFile(dir / "fresh.tkn", image).code(), ReadResult::Accepted);
    EXPECT_EQ(image, ConfigImage{});

    ConfigImage other{};
    // One nonzero field makes the file differ from the zero configuration, so an overwrite by the
    // refused new would show in the bytes compared below.
    other[field::kGsmNetwork] = 26;
    Save(dir / "fresh.tkn", other);
    const std::vector<std::uint8_t> before = ReadBytes(dir / "fresh.tkn");
    run = Telikon(dir, {"new", "fresh.tkn"});
    // An existing file is bad input: exit 2, and the file stays byte for byte as it was.
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(ReadBytes(dir / "fresh.tkn"), before);

    // With --force the same file is replaced by the zero configuration.
    run = Telikon(dir, {"new", "--force", "fresh.tkn"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(ReadConfigFile(dir / "fresh.tkn", image).code(), ReadResult::Accepted);
    EXPECT_EQ(image, ConfigImage{});
}

TEST(TelikonToolTest, ShowsValidAndOverLongFiles) {
    TempDir dir;
    ConfigImage image{};
    EncodePhoneNumber("+48602951111", &image[field::kSmsc]);
    Save(dir / "site.tkn", image);
    std::vector<std::uint8_t> longer = ReadBytes(dir / "site.tkn");
    // Extends the saved file to 1500 bytes with 0x42 filler, so show must accept and ignore bytes
    // past the image.
    longer.resize(1500, 0x42);
    WriteBytes(dir / "long.tkn", longer);

    for (const char* name : {"site.tkn", "long.tkn"}) {
        const ToolRun run = Telikon(dir, {"show", name});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("SMSC:"), std::string::npos);
        EXPECT_NE(run.out.find("+48602951111"), std::string::npos);
    }

    const ToolRun json = Telikon(dir, {"show", "--json", "site.tkn"});
    EXPECT_EQ(json.code, 0);
    const auto parsed = nlohmann::json::parse(json.out);
    // The JSON form is one object with 24 keys, and its checksum key carries the value
    // ComputeImageChecksum gives for the saved image.
    EXPECT_EQ(parsed.size(), 24u);
    EXPECT_EQ(parsed["smsc"], "+48602951111");
    EXPECT_EQ(parsed["checksum"], ComputeImageChecksum(image));
}

TEST(TelikonToolTest, BadInputIsOneLineOnStderrAndExitTwo) {
    TempDir dir;
    Save(dir / "good.tkn", ConfigImage{});
    std::vector<std::uint8_t> bytes = ReadBytes(dir / "good.tkn");
    // Flipping one bit at offset 100 keeps the length right but spoils the content; the show and
    // diff cases below expect that file to be refused with exit 2.
    bytes[100] ^= 0x10;
    WriteBytes(dir / "damaged.tkn", bytes);
    // A 700-byte prefix gives a file too short to be an image.
    WriteBytes(dir / "short.tkn", {bytes.begin(), bytes.begin() + 700});
    // A folder with a .tkn name, given to both show and new; new must refuse it rather than
    // replace it, as checked after the loop.
    std::filesystem::create_directory(dir / "folder.tkn");

    struct Case {
        std::vector<std::string> args;
        std::string mentioned;  // what the message must name
    };
    // Each case must name the file or argument at fault; the last two cover a missing file
    // argument and no subcommand at all.
    const Case cases[] = {
        {{"show", "missing.tkn"}, "missing.tkn"},
        {{"show", "damaged.tkn"}, "damaged.tkn"},
        {{"show", "--json", "short.tkn"}, "short.tkn"},
        {{"show", "folder.tkn"}, "folder.tkn"},
        {{"diff", "good.tkn", "damaged.tkn"}, "damaged.tkn"},
        {{"diff", "missing.tkn", "good.tkn"}, "missing.tkn"},
        {{"new", "folder.tkn"}, "folder.tkn"},
        {{"show", "--colour", "good.tkn"}, "--colour"},
        {{"show"}, "file"},
        {{"show", "good.tkn", "good.tkn"}, "good.tkn"},
        {{"frobnicate"}, "frobnicate"},
        {{}, "subcommand"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Telikon(dir, c.args);
        const std::string args = ::testing::PrintToString(c.args);
        EXPECT_EQ(run.code, 2) << args;
        EXPECT_EQ(run.out, "") << args;
        EXPECT_EQ(LineCount(run.err), 1) << args << run.err;
        // rfind from position 0 can only match at the start, so this checks that the message
        // begins with "telikon: ".
        EXPECT_EQ(run.err.rfind("telikon: ", 0), 0u) << args << run.err;
        EXPECT_NE(run.err.find(c.mentioned), std::string::npos) << args << run.err;
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.tkn"));
}

TEST(TelikonToolTest, DiffExitsZeroWhenEqualAndOneWhenDifferent) {
    TempDir dir;
    ConfigImage image{};
    Save(dir / "a.tkn", image);
    Save(dir / "b.tkn", image);
    // c.tkn differs from a.tkn and b.tkn only in the SMS limit, which goes from 0 to 12.
    image[field::kSmsLimit] = 12;
    Save(dir / "c.tkn", image);

    ToolRun run = Telikon(dir, {"diff", "a.tkn", "b.tkn"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");

    run = Telikon(dir, {"diff", "a.tkn", "c.tkn"});
    // A difference is exit 1, with the change on stdout and stderr empty, which keeps it apart
    // from bad input at exit 2.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("Ograniczenie SMS, max: 0 SMS między raportami -> 12 SMS"),
              std::string::npos)
        << run.out;
}

TEST(TelikonToolTest, HelpForEveryCommand) {
    TempDir dir;
    // Top-level help and each subcommand's help, with both the -h and the --help spellings
    // covered.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                                 {"new", "--help"},
                                                 {"show", "-h"},
                                                 {"diff", "--help"},
                                                 {"sheet", "--help"},
                                                 {"verify", "--help"}}) {
        const ToolRun run = Telikon(dir, args);
        EXPECT_EQ(run.code, 0);
        EXPECT_NE(run.out.find("Usage: telikon"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST(TelikonToolTest, VersionIsTheProjectsOwn) {
    TempDir dir;
    const ToolRun run = Telikon(dir, {"--version"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, std::string("telikon ") + kProgramVersion + "\n");
    EXPECT_EQ(run.err, "");
}

TEST(TelikonToolTest, OutputThatCannotBeWrittenIsAFailure) {
    // /dev/full can be opened, but every write to it fails with no space left, so it stands for an
    // output that cannot be written.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    TempDir dir;
    Save(dir / "a.tkn", ConfigImage{});
    const ToolRun run = Telikon(dir, {"show", "a.tkn"}, "/dev/full");
    // A failed output write is exit 1, not the 2 used for bad input, and it still gives one stderr
    // line.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
}

// A units table that is no regular file is refused without being opened: a pipe nobody writes
// to must not hold the station.
TEST(TelikonToolTest, StationRefusesAUnitsTableThatIsNoRegularFile) {
    TempDir dir;
    ASSERT_EQ(Telikon(dir, {"new", "site.tkn"}).code, 0);
    // A FIFO with no writer: opening it for reading would block, so the tool has to check its kind
    // without opening it.
    ASSERT_EQ(::mkfifo((dir / "units.csv").c_str(), 0600), 0);
    // Port /dev/null keeps the run away from any serial device.
    const ToolRun run = Telikon(dir, {"station", "--template", "site.tkn", "--units", "units.csv",
                                      "--journal", "j.sqlite", "--port", "/dev/null"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "telikon: units.csv: is not a regular file\n");
    // The refusal comes before the journal is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "j.sqlite"));
}

// A table that is no text in the encoding read, named or guessed, or that holds a character the
// module cannot store, is refused with its line before any port or journal is touched.
TEST(TelikonToolTest, StationRefusesATableItCannotReadAsText) {
    struct Case {
        std::string table;
        std::vector<std::string> options;
        std::string out;
        std::string err;
    };
    // A header and one row whose bytes are not valid UTF-8; three of the cases below start from
    // it.
    const std::string cp1250 =
        "unit;sms_report\nKlatka \x8F;Po\xBF"
        "ar\n";
    const std::vector<Case> cases{
        {cp1250,
         {"--encoding", "UTF-8"},
         "",
         "units.csv:2: not valid UTF-8: byte 0x8F begins no character\n"},
        {cp1250 + "\x81;\n",
         {},
         "",
         "units.csv:3: neither UTF-8 nor Windows-1250: byte 0x81 is no Windows-1250 character\n"},
        {"unit;sms_report\nA;Po\xC5\xBC"
         "ar \xC4\x89\n",
         {},
         "units.csv: read as UTF-8\n",
         "units.csv:2: sms_report: '\xC4\x89' cannot be stored in the module (code page 1250)\n"},
        {cp1250, {"--encoding", "latin-2"}, "", ""},
    };
    TempDir dir;
    ASSERT_EQ(Telikon(dir, {"new", "site.tkn"}).code, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Each case overwrites the same units.csv.
        WriteBytes(dir / "units.csv", {c.table.begin(), c.table.end()});
        std::vector<std::string> args{"station",  "--template", "site.tkn",
                                      "--units",  "units.csv",  "--journal",
                                      "j.sqlite", "--port",     "/dev/null"};
        // The case's options come after the fixed arguments.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ToolRun run = Telikon(dir, args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.out, c.out);
        // An empty expected message stands for any message that mentions --encoding.
        if (c.err.empty()) {
            EXPECT_NE(run.err.find("--encoding"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.err, c.err);
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "j.sqlite"));
    }
}

// A job is saved only once it checks as a start would check it, its journal unopened; a job that
// cannot be read, or whose table changed since, is one line and exit 2, and nothing starts.
TEST(TelikonToolTest, StationSavesAJobAndRefusesOneThatNoLongerHolds) {
    TempDir dir;
    ASSERT_EQ(Telikon(dir, {"new", "site.tkn"}).code, 0);
    // Rewrites the units table; a change to its content changes the units fingerprint the job
    // records.
    const auto writeUnits = [&dir](const std::string& table) {
        WriteBytes(dir / "units.csv", {table.begin(), table.end()});
    };
    writeUnits("unit\nA-01\n");
    const std::vector<std::string> save{"station",   "--template", "site.tkn", "--units",
                                        "units.csv", "--journal",  "j.sqlite", "--port",
                                        "/dev/null", "--save-job", "job.tkj"};
    ToolRun run = Telikon(dir, save);
    EXPECT_EQ(run.code, 0) << run.err;
    // Saving checks the table as a start would, so the encoding note is printed before the save
    // confirmation.
    EXPECT_EQ(run.out, "units.csv: read as UTF-8\njob.tkj: saved\n");
    const auto job = nlohmann::json::parse(test::TextOf(dir / "job.tkj"));
    EXPECT_EQ(job["units"], "units.csv");
    EXPECT_EQ(job["journal"], "j.sqlite");
    // The single --port becomes the first entry of ports, paired with the slot name "Gniazdo 1".
    EXPECT_EQ(job["ports"][0], (nlohmann::json{{"port", "/dev/null"}, {"slot", "Gniazdo 1"}}));

    struct Case {
        std::vector<std::string> args;
        std::string mentioned;
    };
    // Refused uses of a job: a file that is not JSON, a missing job, an option that overrides the
    // job's units and names a missing table, a run without --template, and a bad port while
    // saving.
    const Case cases[] = {
        {{"station", "--job", "units.csv"}, "units.csv: not a station job: not JSON"},
        {{"station", "--job", "none.tkj"}, "none.tkj: "},
        // Beside a job, an option is the one used.
        {{"station", "--job", "job.tkj", "--units", "other.csv"}, "other.csv: "},
        {{"station", "--units", "units.csv", "--journal", "j.sqlite", "--port", "/dev/null"},
         "--template is required"},
        {{"station", "--job", "job.tkj", "--port", "LPT1", "--save-job", "lpt.tkj"},
         "'LPT1' is not a port"},
    };
    for (const Case& c : cases) {
        run = Telikon(dir, c.args);
        EXPECT_EQ(run.code, 2) << c.mentioned;
        EXPECT_EQ(LineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.mentioned), std::string::npos) << run.err;
    }
    // The bad port stopped the save, so no lpt.tkj was written.
    EXPECT_FALSE(std::filesystem::exists(dir / "lpt.tkj"));

    writeUnits("unit\nA-02\n");
    // The table no longer matches the fingerprint in job.tkj, so the run stops before the journal
    // is opened; the message names the table by its path inside the test folder.
    run = Telikon(dir, {"station", "--job", "job.tkj"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, "telikon: " + (dir / "units.csv").string() +
                           " changed since the job was saved; save the job again\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "j.sqlite"));
    // Saved again, over itself, it has the table's new fingerprint.
    run = Telikon(dir, {"station", "--job", "job.tkj", "--save-job", "job.tkj"});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto again = nlohmann::json::parse(test::TextOf(dir / "job.tkj"));
    // Only the units fingerprint changes, and saving still leaves the journal uncreated.
    EXPECT_EQ(again["fingerprints"]["template"], job["fingerprints"]["template"]);
    EXPECT_NE(again["fingerprints"]["units"], job["fingerprints"]["units"]);
    EXPECT_FALSE(std::filesystem::exists(dir / "j.sqlite"));
}

// A journal written before images were kept lists as it always did; its units' images cannot be
// saved, nor one of a unit never programmed, nor their sheets. A unit programmed since gets the
// image it was sent.
TEST(TelikonToolTest, JournalSavesTheImageAUnitWasProgrammedWith) {
    TempDir dir;
    // Works on a copy, so the shared fixture is never changed, either by the tool or by the Record
    // call below.
    std::filesystem::copy_file(TELIKON_STATION_FIXTURES "/journal-without-images.sqlite",
                               dir / "j.sqlite");
    ToolRun run = Telikon(dir, {"journal", "j.sqlite"});
    EXPECT_EQ(run.code, 0) << run.err;
    // Listing the old journal still shows every attempt with its outcome and, for the failures,
    // the reason.
    EXPECT_EQ(run.out,
              "2026-11-02T08:00:21Z  A-01  /dev/ttyUSB0  programmed\n"
              "2026-11-02T08:00:30Z  A-02  /dev/ttyUSB1  verification  Błąd weryfikacji 2\n"
              "2026-11-02T08:01:00Z  A-02  /dev/ttyUSB0  programmed\n"
              "2026-11-02T08:01:09Z  A-03  /dev/ttyUSB1  interrupted  stopped by the operator\n");

    struct Case {
        std::vector<std::string> args;
        int code;
        std::string said;
    };
    // Exit 1 where the journal lacks what was asked for (a unit never programmed, or one
    // programmed with no image kept); exit 2 for misused options or a missing output folder.
    const Case cases[] = {
        {{"--unit", "A-03", "--save", "a.tkn"}, 1, "unit 'A-03' was never programmed"},
        {{"--unit", "A-01", "--save", "a.tkn"}, 1, "kept no image"},
        {{"--save", "a.tkn"}, 2, "--save requires --unit"},
        {{"--unit", "A-01"}, 2, "--unit requires --save"},
        {{"--unit", "A-01", "--save", "no-such-folder/a.tkn"}, 2, "does not exist"},
        // The sheet of that image is refused as its file is.
        {{"--unit", "A-03", "--sheet", "a.html"}, 1, "unit 'A-03' was never programmed"},
        {{"--unit", "A-01", "--sheet", "a.html"}, 1, "kept no image"},
        {{"--sheet", "a.html"}, 2, "--sheet requires --unit"},
        {{"--unit", "A-01", "--save", "a.tkn", "--title", "T"}, 2, "--title requires --sheet"},
        {{"--unit", "A-01", "--sheet", "no-such-folder/a.html"}, 2, "does not exist"},
        {{"--unit", "A-01", "--sheet", "a.html", "--csv"}, 2, "excludes"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"journal", "j.sqlite"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run = Telikon(dir, args);
        EXPECT_EQ(run.code, c.code) << run.err;
        EXPECT_EQ(LineCount(run.err), 1) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
        // No refusal of either kind leaves a file behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "a.tkn"));
        EXPECT_FALSE(std::filesystem::exists(dir / "a.html"));
    }

    // Recorded by a station now: the image as sent, saved as any .tkn is.
    ConfigImage sent{};
    // Each byte is i*5+1 cut to 8 bits, so the bytes vary across the image; for example i=51 gives
    // 256, stored as 0.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<std::uint8_t>(i * 5 + 1);
    }
    {
        // The block ends the journal object's life before the tool opens the same database file.
        std::unique_ptr<station::Journal> journal;
        ASSERT_TRUE(station::OpenSqliteJournalForStation(dir / "j.sqlite", journal).ok());
        station::Attempt attempt;
        attempt.unit = "A-03";
        attempt.port = attempt.device = "/dev/ttyUSB1";
        attempt.startedAt = attempt.finishedAt = "2026-12-01T10:00:00Z";
        // A Programmed outcome for A-03 that carries an image is what lets the later --save
        // succeed for the unit refused above.
        attempt.outcome = station::UnitOutcome::Programmed;
        attempt.image = sent;
        ASSERT_TRUE(journal->Record(attempt).ok());
    }
    run = Telikon(dir, {"journal", "j.sqlite", "--unit", "A-03", "--save", "a.tkn"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The expected bytes come from writing the same image with WriteConfigFile, so the tool must
    // write the journal's image the way any .tkn is written.
    Save(dir / "expected.tkn", sent);
    EXPECT_EQ(ReadBytes(dir / "a.tkn"), ReadBytes(dir / "expected.tkn"));
}

// The user's own port assignments never reach a test, nor the tool a test runs: a ports.json in
// HOME's configuration folder that redirects COM1 is not seen, though the tool would take it
// without the test's folder.
TEST(TelikonToolTest, TheUsersPortAssignmentsAreNotSeen) {
    TempDir dir;
    // A user file planted under the fake HOME that maps COM1 to /dev/null.
    const std::filesystem::path userFile = dir / "home/.config/telikon/ports.json";
    std::filesystem::create_directories(userFile.parent_path());
    const std::string planted = "{\"COM1\": \"/dev/null\"}\n";
    WriteBytes(userFile, {planted.begin(), planted.end()});
    const ScopedEnvironment home("HOME", (dir / "home").string());
    // Removes any TELIKON_COM1, so only the file could change COM1's device.
    const ScopedEnvironment com1("TELIKON_COM1", std::nullopt);

    // In the test process, COM1 still resolves to its built-in device even though HOME points at
    // the planted file.
    EXPECT_EQ(PortForNumber(1).device, DefaultPortDevice(1));
    // Unassigning writes the file it read: the user's stays as it was.
    ToolRun run = Telikon(dir, {"ports", "unassign", "COM1"});
    // Unassigning writes the file the tool read, which is not the planted one, so the planted text
    // stays as it was.
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(test::TextOf(userFile), planted);

    // With XDG_CONFIG_HOME removed for this run only, the tool finds the planted file through HOME
    // and reports /dev/null for COM1, which shows that the file would otherwise be taken.
    run = RunTool(TELIKON_EXECUTABLE, dir, {"version", "-p", "COM1"}, "env -u XDG_CONFIG_HOME");
    EXPECT_NE(run.out.find("/dev/null"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace telikon::cli
