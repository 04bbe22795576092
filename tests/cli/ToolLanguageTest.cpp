/*
 * Runs the tool twice for each case, once under a Polish locale and once under an English one. It
 * checks that both runs exit alike and that each prints its own wording of the same message. Help
 * text is looked for on stdout and refusals on stderr, as each case's onStdout field says.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "ToolRun.h"

namespace telikon::cli {
namespace {

using test::RunTool;
using test::TempDir;
using test::ToolRun;

// One run of the tool and what it says, in Polish and in English, on the stream it says it on.
struct LanguageCase {
    std::vector<std::string> args;
    bool onStdout;  // help goes to stdout, a refusal to stderr
    // A substring the Polish run must print on the chosen stream; english is the substring the
    // English run must print.
    const char* polish;
    const char* english;
};

TEST(ToolLanguageTest, TheToolSpeaksTheUsersLanguageWithTheSameExitStatus) {
    TempDir dir;
    const LanguageCase cases[] = {
        {{"show", "--colour", "x.tkn"},
         false,
         "nieoczekiwany argument: --colour (telikon --help pokazuje użycie)",
         "The following argument was not expected: --colour (telikon --help lists the usage)"},
        {{"send", "-p", "COM1"}, false, "brak wymaganego argumentu file", "file is required"},
        {{"frobnicate"},
         false,
         "nieznane polecenie: frobnicate (telikon --help wymienia polecenia)",
         "unknown command: frobnicate (telikon --help lists the commands)"},
        {{"show", "nosuch.tkn"},
         false,
         "telikon: nosuch.tkn: nie można otworzyć: nie ma takiego pliku ani folderu\n",
         "telikon: nosuch.tkn: cannot open: No such file or directory\n"},
        {{"version", "-p", "COM12"},
         false,
         "'COM12' nie jest portem: podaj COM1 do COM9 albo ścieżkę urządzenia",
         "'COM12' is not a port: give COM1 to COM9 or a device path"},
        {{"--help"},
         true,
         "Użycie: telikon [OPCJE] POLECENIE",
         "Usage: telikon [OPTIONS] SUBCOMMAND"},
        {{"--help"},
         true,
         "Wyświetla tę pomoc i kończy działanie",
         "Print this help message and exit"},
        {{"--help"}, true, "\nPolecenia:\n", "\nSubcommands:\n"},
        {{"show", "--help"}, true, "\nArgumenty:\n", "\nPositionals:\n"},
        {{"show", "--help"}, true, "file TEKST WYMAGANY", "file TEXT REQUIRED"},
        {{"show", "--help"}, true, "\nOpcje:\n  -h,--help", "\nOptions:\n  -h,--help"},
    };
    for (const LanguageCase& c : cases) {
        const std::string args = ::testing::PrintToString(c.args);
        // LC_ALL overrides every other locale variable, so it alone picks the language:
        // pl_PL.UTF-8 for Polish and C.UTF-8 for English.
        const ToolRun polish = RunTool(TELIKON_EXECUTABLE, dir, c.args, "LC_ALL=pl_PL.UTF-8");
        const ToolRun english = RunTool(TELIKON_EXECUTABLE, dir, c.args, "LC_ALL=C.UTF-8");
        // The language may change the words but never the exit status.
        EXPECT_EQ(polish.code, english.code) << args;
        EXPECT_NE((c.onStdout ? polish.out : polish.err).find(c.polish), std::string::npos)
            << args << polish.out << polish.err;
        EXPECT_NE((c.onStdout ? english.out : english.err).find(c.english), std::string::npos)
            << args << english.out << english.err;
    }
}

}  // namespace
}  // namespace telikon::cli
