// What the operator chose, turned into a station ready to run or into the problems that stop it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConfigFile.h"
#include "JournalLocation.h"
#include "ScopedEnvironment.h"
#include "StationPlan.h"
#include "TakePostgresServer.h"
#include "TempDir.h"
#include "Utf8Path.h"

namespace telikon::station {
namespace {

using test::TempDir;

// Public: the cases' lambdas spoil a good choice through it.
class StationPlanTest : public ::testing::Test {
  public:
    // Everything lies directly in the temporary folder, and the journal is a file there. Paths
    // keep the separators that dir_ gives them.
    StationPlanTest() {
        ConfigImage image{};
        EXPECT_TRUE(WriteConfigFile(dir_ / "site.tkn", image).ok());
        Write("units.csv", "unit,phone1\nA-01,600100200\nA-02,600100201\n");
        choice_.templateFile = Path("site.tkn");
        choice_.unitsFile = Path("units.csv");
        choice_.ports = {"COM3", "/dev/serial/by-id/usb-adapter-if00-port0"};
        choice_.journal = Path("j.sqlite");
    }

    // Path("") appends an empty name, which gives the temporary folder itself. The cases use it as
    // a template and a table that are a directory.
    std::string Path(const std::string& name) const { return Utf8FromPath(dir_ / name); }
    void Write(const std::string& name, const std::string& text) const {
        test::WriteBytes(dir_ / name, {text.begin(), text.end()});
    }

    TempDir dir_;
    StationChoice choice_;
    std::atomic<int> interrupts_{0};
};

TEST_F(StationPlanTest, AGoodChoiceGivesAStationReadyToRun) {
    // Sets TELIKON_COM3 only for this scope. The port labelled "COM3" then opens /dev/pts/3, while
    // the other port's device is used as given.
    const test::ScopedEnvironment com3("TELIKON_COM3", "/dev/pts/3");
    const StationPlan plan = PlanStation(choice_, &interrupts_);

    EXPECT_TRUE(plan.problems.empty());
    ASSERT_NE(plan.ready, nullptr);
    // No encoding was chosen, so the plan reports the encoding it read the table in.
    EXPECT_EQ(plan.readAs, TableEncoding::Utf8);
    EXPECT_EQ(plan.ready->ShownJournal(), Path("j.sqlite"));
    const StationSetup setup = plan.ready->Setup();
    ASSERT_EQ(setup.ports.size(), 2u);
    EXPECT_EQ(setup.ports[0].label, "COM3");
    EXPECT_EQ(setup.ports[0].device, "/dev/pts/3");
    EXPECT_EQ(setup.ports[1].device, "/dev/serial/by-id/usb-adapter-if00-port0");
    // A file journal is the station's own: opened, and its queue holds every unit of the table.
    ASSERT_NE(setup.work, nullptr);
    // The queue's total equals the table's two rows.
    EXPECT_EQ(setup.work->Tally().total, 2u);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "j.sqlite"));
    // Closes the journal, releasing it before the temporary folder goes.
    EXPECT_TRUE(setup.work->Close().ok());
}

// Each kind of problem is typed, says what it means for the run, and reads as the tool has
// always printed it. Nothing after the first problem is opened: no journal for a problem before
// it.
TEST_F(StationPlanTest, EachProblemIsTypedWithItsClassAndMessage) {
    using Fixture = StationPlanTest;
    struct Case {
        const char* name;
        std::function<void(Fixture&, StationChoice&)> spoil;
        PlanError error;
        ProblemClass problemClass;
        // false when the table was never read, or its bytes were not text.
        bool readAs;  // the table's bytes were text
        std::function<std::vector<std::string>(const Fixture&)> messages;
    };
    const Case cases[] = {
        {"template unusable", [](Fixture& t, StationChoice& c) { c.templateFile = t.Path(""); },
         PlanError::TemplateUnusable, ProblemClass::BadInput, false,
         [](const Fixture& t) -> std::vector<std::string> {
             return {t.Path("") + ": is a directory"};
         }},
        {"table unreadable", [](Fixture& t, StationChoice& c) { c.unitsFile = t.Path(""); },
         PlanError::TableUnreadable, ProblemClass::BadInput, false,
         [](const Fixture& t) -> std::vector<std::string> {
             return {t.Path("") + ": is a directory"};
         }},
        {"table too large",
         [](Fixture& t, StationChoice&) {
             // One byte over 16 MiB (16 * 1024 * 1024 + 1 = 16777217). The size alone refuses it,
             // so readAs stays empty.
             std::filesystem::resize_file(t.dir_ / "units.csv", 16 * 1024 * 1024 + 1);
         },
         PlanError::TableTooLarge, ProblemClass::BadInput, false,
         [](const Fixture& t) -> std::vector<std::string> {
             return {t.Path("units.csv") + ": too large for a units table"};
         }},
        {"table not text",
         [](Fixture& t, StationChoice& c) {
             t.Write("units.csv", "unit\nKlatka \x8F\n");
             c.encoding = TableEncoding::Utf8;
         },
         PlanError::TableNotText, ProblemClass::BadInput, false,
         [](const Fixture& t) -> std::vector<std::string> {
             return {t.Path("units.csv") + ":2: not valid UTF-8: byte 0x8F begins no character"};
         }},
        {"table rejected, every row at once",
         [](Fixture& t, StationChoice&) { t.Write("units.csv", "unit,pin\nA-01,12345\nA-01,1\n"); },
         PlanError::TableRejected, ProblemClass::BadInput, true,
         [](const Fixture& t) -> std::vector<std::string> {
             return {t.Path("units.csv") + ":2: pin: a PIN is up to 4 digits",
                     t.Path("units.csv") + ":3: unit: 'A-01' is named on an earlier line"};
         }},
        {"not a port", [](Fixture&, StationChoice& c) { c.ports.push_back("LPT1"); },
         PlanError::NotAPort, ProblemClass::BadInput, true,
         [](const Fixture&) -> std::vector<std::string> {
             return {"'LPT1' is not a port: give COM1 to COM9 or a device path"};
         }},
        {"port given twice", [](Fixture&, StationChoice& c) { c.ports.push_back("com3"); },
         PlanError::PortGivenTwice, ProblemClass::BadInput, true,
         [](const Fixture&) -> std::vector<std::string> {
             return {"'com3' names a port given before"};
         }},
        // The server's own words follow; the password never shows.
        {"floor refused",
         [](Fixture& t, StationChoice& c) {
             // The URI carries a password and points its host at a socket folder that does not
             // exist, so the connection is refused. The reason shows the password as "***".
             c.journal = "postgresql://st:tajne@/db?host=" + t.Path("no-server");
         },
         PlanError::FloorRefused, ProblemClass::BadInput, true,
         [](const Fixture& t) -> std::vector<std::string> {
             return {"postgresql://st:***@/db?host=" + t.Path("no-server") + ": "};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores a good one-row table, because earlier cases rewrote or resized it.
        Write("units.csv", "unit,phone1\nA-01,600100200\n");
        StationChoice choice = choice_;
        c.spoil(*this, choice);

        const StationPlan plan = PlanStation(choice, &interrupts_);

        EXPECT_EQ(plan.ready, nullptr);
        EXPECT_EQ(plan.readAs.has_value(), c.readAs);
        const std::vector<std::string> messages = c.messages(*this);
        ASSERT_EQ(plan.problems.size(), messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            const PlanProblem& problem = plan.problems[i];
            EXPECT_EQ(problem.status.code(), c.error);
            EXPECT_EQ(ClassOf(problem.status.code()), c.problemClass);
            // The server's own words follow the fixed prefix, so only the prefix and the absence
            // of the password are checked.
            if (c.error == PlanError::FloorRefused) {
                EXPECT_TRUE(problem.status.reason().starts_with(messages[i]))
                    << problem.status.reason();
                EXPECT_EQ(problem.status.reason().find("tajne"), std::string::npos);
            } else {
                EXPECT_EQ(problem.status.reason(), messages[i]);
            }
            // The table's own problems carry their line, here one a row from the second.
            const bool inTable =
                c.error == PlanError::TableNotText || c.error == PlanError::TableRejected;
            ASSERT_EQ(problem.row.has_value(), inTable);
            if (inTable) {
                EXPECT_EQ(problem.row->line, static_cast<int>(2 + i));
            }
        }
        // No case, not even one reached after the table, creates the file journal.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "j.sqlite"));
    }
}

// A journal file another station writes to is no choice to mend: the run could not be made.
TEST_F(StationPlanTest, AJournalHeldByAnotherStationIsARunThatFailed) {
    std::unique_ptr<Journal> held;
    // Holds the journal open as the station "other" for the rest of the test.
    ASSERT_TRUE(OpenJournalForStation(choice_.journal, "other", held).ok());
    const StationPlan plan = PlanStation(choice_, &interrupts_);
    EXPECT_EQ(plan.ready, nullptr);
    ASSERT_EQ(plan.problems.size(), 1u);
    EXPECT_EQ(plan.problems[0].status.code(), PlanError::JournalUnusable);
    // Unlike the BadInput problems above, this one is classed Failed.
    EXPECT_EQ(ClassOf(PlanError::JournalUnusable), ProblemClass::Failed);
    EXPECT_EQ(plan.problems[0].status.reason(),
              choice_.journal + ": another station is using this journal now");
}

// A floor's database that wants a password neither the URI nor the environment gives says so,
// and takes one given beside the URI.
TEST_F(StationPlanTest, APasswordBesideTheUriReachesTheFloor) {
    test::PostgresServer* server = nullptr;
    TELIKON_TAKE_POSTGRES_SERVER(server);
    const test::ScopedEnvironment com3("TELIKON_COM3", "/dev/pts/3");
    // PGPASSWORD is unset and PGPASSFILE names a missing file, so only choice_.password can supply
    // a password.
    const test::ScopedEnvironment noPassword("PGPASSWORD", std::nullopt);
    const test::ScopedEnvironment noPassFile("PGPASSFILE", Path("no-pgpass"));
    const std::string database = server->NewDatabase();
    // The user is named but no password is given, and the host is the server's socket folder.
    choice_.journal =
        "postgresql://station@/" + database + "?host=" + server->SocketFolder().string();

    struct Case {
        std::optional<std::string> password;
        bool ready;
        const char* refusal;  // when not ready
    };
    // Three cases: no password gives "no password supplied", a wrong one fails authentication, and
    // the station's password gives a ready plan.
    const Case cases[] = {
        {std::nullopt, false, "no password supplied"},
        {"guess", false, "password authentication failed for user \"station\""},
        {test::PostgresServer::kStationPassword, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.value_or("none"));
        choice_.password = c.password;
        const StationPlan plan = PlanStation(choice_, &interrupts_);
        if (c.ready) {
            ASSERT_NE(plan.ready, nullptr);
            // Closes the journal opened by the ready plan.
            EXPECT_TRUE(plan.ready->Setup().work->Close().ok());
            continue;
        }
        ASSERT_EQ(plan.problems.size(), 1u);
        const PlanProblem& problem = plan.problems[0];
        EXPECT_EQ(problem.status.code(), PlanError::FloorRefused);
        // Marks a refusal that a password could mend, unlike the one below.
        EXPECT_TRUE(problem.passwordRefused);
        EXPECT_NE(problem.status.reason().find(c.refusal), std::string::npos)
            << problem.status.reason();
        // A wrong password never shows in the reason.
        EXPECT_EQ(problem.status.reason().find("guess"), std::string::npos);
    }
    // A refusal no password mends is not taken for one.
    choice_.journal = "postgresql://station@/" + database + "?host=" + Path("gone");
    const StationPlan gone = PlanStation(choice_, &interrupts_);
    ASSERT_EQ(gone.problems.size(), 1u);
    EXPECT_FALSE(gone.problems[0].passwordRefused);
}

}  // namespace
}  // namespace telikon::station
