/*
 * Runs the built telikon executable's sheet command, and the journal command's --sheet, checking
 * the HTML sheet written for a configuration file or for the image a unit was programmed with. The
 * tests check where the page goes, its title, and that the PIN appears only with --show-pin. Files
 * the tool cannot use must give exit 2, one line on stderr, and no output. SiteImage builds the
 * configuration these tests share, and RecordProgrammed puts a programmed attempt with such an
 * image into a SQLite or PostgreSQL journal for the journal command to read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>

#include "ConfigFile.h"
#include "ImageAsSent.h"
#include "ImageLayout.h"
#include "JournalLocation.h"
#include "PhoneNumber.h"
#include "Pin.h"
#include "Station.h"
#include "TakePostgresServer.h"
#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::cli {
namespace {

using test::RunTool;
using test::TempDir;
using test::TextOf;
using test::ToolRun;

ToolRun Telikon(const TempDir& dir, const std::vector<std::string>& args) {
    return RunTool(TELIKON_EXECUTABLE, dir, args);
}

// A configuration with a PIN and a number the sheet must show.
ConfigImage SiteImage() {
    ConfigImage image{};
    // The sheet is expected to show this SMSC number as written here.
    EncodePhoneNumber("+48602951111", &image[field::kSmsc]);
    StorePin(image, "4711");
    return image;
}

// The local date as YYYY-MM-DD; 16 bytes hold its 10 characters and the terminator.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::localtime(&now));
    return text;
}

bool Holds(const std::string& page, const std::string& part) {
    return page.find(part) != std::string::npos;
}

int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(SheetCommandTest, WritesTheSheetToStdoutOrAFile) {
    TempDir dir;
    ConfigImage image = SiteImage();
    ASSERT_TRUE(WriteConfigFile(dir / "site.tkn", image).ok());

    // The date is taken both before and after the run, so a run across midnight still matches one
    // of them.
    const std::string dayBefore = Today();
    ToolRun run = Telikon(dir, {"sheet", "site.tkn"});
    const std::string dayAfter = Today();
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string page = run.out;
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0U);
    EXPECT_TRUE(Holds(page, "<h1>site.tkn</h1>"));
    EXPECT_TRUE(Holds(page, "Plik: <b>site.tkn</b>"));
    EXPECT_TRUE(Holds(page, "+48602951111"));
    EXPECT_TRUE(Holds(page, "Sporządzono: <b>" + dayBefore + "<") ||
                Holds(page, "Sporządzono: <b>" + dayAfter + "<"))
        << "made today";
    EXPECT_TRUE(Holds(page, "Numer PIN</th><td>ustawiony<"));
    // Without --show-pin, the sheet says only that a PIN is set; the digits must appear nowhere.
    EXPECT_FALSE(Holds(page, "4711"));

    run = Telikon(dir, {"sheet", "site.tkn", "-o", "site.html"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    // With -o, nothing goes to stdout or stderr, and the file holds exactly the page stdout gave.
    EXPECT_EQ(TextOf(dir / "site.html"), page) << "the same page either way";

    run = Telikon(
        dir, {"sheet", "--title", "Kotłownia <1>", "--show-pin", "-o", "site.html", "site.tkn"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string titled = TextOf(dir / "site.html");
    // The title is escaped for HTML, and options are accepted after -o and before the file name.
    EXPECT_TRUE(Holds(titled, "<h1>Kotłownia &lt;1&gt;</h1>"));
    EXPECT_TRUE(Holds(titled, "Numer PIN</th><td>4711<"));
}

TEST(SheetCommandTest, AFileItCannotUseIsBadInputAndWritesNothing) {
    TempDir dir;
    ConfigImage image{};
    ASSERT_TRUE(WriteConfigFile(dir / "good.tkn", image).ok());
    std::vector<std::uint8_t> damaged = test::ReadBytes(dir / "good.tkn");
    // One flipped bit at byte 100 turns a valid file into one the tool must refuse.
    damaged[100] ^= 0x10;
    test::WriteBytes(dir / "damaged.tkn", damaged);
    // A directory under this name is an output path that cannot be written as a file.
    std::filesystem::create_directory(dir / "folder.html");

    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"missing.tkn"}, "telikon: missing.tkn: cannot open: "},
        {{"damaged.tkn", "-o", "out.html"}, "telikon: damaged.tkn: not a valid configuration file"},
        {{"good.tkn", "-o", "no-such-folder/out.html"}, "does not exist"},
        {{"good.tkn", "-o", "folder.html"}, "telikon: folder.html: is a directory"},
        {{}, "file is required"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"sheet"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = Telikon(dir, args);
        EXPECT_EQ(run.code, 2) << c.said;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Lines(run.err), 1) << run.err;
        EXPECT_TRUE(Holds(run.err, c.said)) << run.err;
        // No case leaves out.html behind, not even after reading a good input.
        EXPECT_FALSE(std::filesystem::exists(dir / "out.html"));
    }
}

// A unit programmed by a station, as the journal keeps it.
void RecordProgrammed(const std::string& location, const std::string& unit,
                      const ConfigImage& image) {
    std::unique_ptr<station::Journal> journal;
    ASSERT_TRUE(station::OpenJournalForStation(location, "maker", journal).ok());
    station::Attempt attempt;
    attempt.unit = unit;
    // One programmed attempt is enough, so port and device share a path, and start and finish
    // share a time.
    attempt.port = attempt.device = "/dev/ttyUSB1";
    attempt.startedAt = attempt.finishedAt = "2026-12-01T10:00:00Z";
    attempt.outcome = station::UnitOutcome::Programmed;
    // The checksum and image are those of the same configuration, which the sheet is expected to
    // report as matching ("zgodna").
    attempt.checksum = station::SentChecksum(image);
    attempt.image = ImageAsSent(image);
    ASSERT_TRUE(journal->Record(attempt).ok());
}

// The page without its line naming the file: a journal's sheet names none.
std::string WithoutFileLine(const std::string& page) {
    // Under std::regex's default grammar, . matches no newline, so only the line naming the file
    // is removed.
    return std::regex_replace(page, std::regex("<span>Plik: .*</span>\n"), "");
}

// The sheet of what a unit was sent is the sheet of the file saved from it, under the unit's
// name. (What the journal refuses, --save and --sheet alike, TelikonToolTest tries.)
TEST(SheetCommandTest, JournalWritesTheSheetOfTheImageAUnitWasProgrammedWith) {
    TempDir dir;
    std::filesystem::copy_file(TELIKON_STATION_FIXTURES "/journal-without-images.sqlite",
                               dir / "j.sqlite");
    RecordProgrammed((dir / "j.sqlite").string(), "A-07", SiteImage());
    const std::string checksum = station::SentChecksum(SiteImage());

    // --save and --sheet in one run each report a line on stdout naming the unit, the time and the
    // checksum.
    ToolRun run = Telikon(dir, {"journal", "j.sqlite", "--unit", "A-07", "--save", "A-07.tkn",
                                "--sheet", "A-07.html"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "A-07.tkn: the image A-07 was programmed with at 2026-12-01T10:00:00Z "
              "(checksum " +
                  checksum +
                  ")\n"
                  "A-07.html: the sheet of the image A-07 was programmed with at "
                  "2026-12-01T10:00:00Z (checksum " +
                  checksum + ")\n");
    const std::string sheet = TextOf(dir / "A-07.html");
    EXPECT_TRUE(Holds(sheet, "<h1>A-07</h1>"));
    EXPECT_TRUE(Holds(sheet, "Suma kontrolna: <b>0x" + checksum + " (zgodna)</b>"));
    EXPECT_FALSE(Holds(sheet, "Plik:"));
    EXPECT_FALSE(Holds(sheet, "4711"));
    run = Telikon(dir, {"sheet", "A-07.tkn", "--title", "A-07"});
    ASSERT_EQ(run.code, 0) << run.err;
    // The saved file's sheet, titled A-07, equals the journal's sheet apart from the file line, so
    // both describe the same image.
    EXPECT_EQ(WithoutFileLine(run.out), sheet);

    // --title and --show-pin work for a journal's sheet too, rewriting A-07.html.
    run = Telikon(dir, {"journal", "j.sqlite", "--unit", "A-07", "--sheet", "A-07.html", "--title",
                        "Klatka B", "--show-pin"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(Holds(TextOf(dir / "A-07.html"), "<h1>Klatka B</h1>"));
    EXPECT_TRUE(Holds(TextOf(dir / "A-07.html"), "4711"));
}

TEST(SheetCommandTest, JournalWritesASheetFromAPostgresJournal) {
    test::PostgresServer* server = nullptr;
    TELIKON_TAKE_POSTGRES_SERVER(server);
    // A new database for this test; the station role's URI is used both to write the attempt and
    // to read it back.
    const std::string uri = server->Uri(server->NewDatabase());
    RecordProgrammed(uri, "A-07", SiteImage());

    TempDir dir;
    const ToolRun run = Telikon(dir, {"journal", uri, "--unit", "A-07", "--sheet", "A-07.html"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string sheet = TextOf(dir / "A-07.html");
    EXPECT_TRUE(Holds(sheet, "<h1>A-07</h1>"));
    EXPECT_TRUE(Holds(sheet, "Suma kontrolna: <b>0x" + station::SentChecksum(SiteImage())));
}

}  // namespace
}  // namespace telikon::cli
