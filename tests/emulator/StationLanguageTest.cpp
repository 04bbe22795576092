// What the station and the journal tell a terminal, in Polish under a Polish locale and in
// English otherwise: the same runs, the same exit statuses, only the words differ.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StationBench.h"
#include "ToolRun.h"

namespace telikon::emulator {
namespace {

// One tool run: "JOURNAL" and "PORT" in `args` stand for the language's own journal and the
// bench's port, so that each language programs its unit afresh.
struct LanguageRun {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::vector<std::string> english;
    std::vector<std::string> polish;
};

const std::vector<LanguageRun> kRuns = {
    {"a refused units table names its line",
     {"station", "--template", "site.tkn", "--units", "bad.csv", "--journal", "JOURNAL", "--port",
      "PORT"},
     2,
     {"bad.csv:1: colour: unknown column", "bad.csv:3: has 1 cells, the header 2"},
     {"bad.csv:1: colour: nieznana kolumna", "bad.csv:3: ma komórek: 1, nagłówek: 2"}},
    {"the station's status lines and its tally",
     {"station", "--template", "site.tkn", "--units", "units.csv", "--journal", "JOURNAL", "--port",
      "PORT"},
     0,
     {"units.csv: read as UTF-8", ": A-01: done\n", "programmed 1 of 1, failed 0, under way 0"},
     {"units.csv: odczytano jako UTF-8", ": A-01: zaprogramowany\n",
      "zaprogramowano 1 z 1, nieudanych 0, w toku 0"}},
    {"the journal's listing",
     {"journal", "JOURNAL"},
     0,
     {"Z  A-01  ", "  programmed\n"},
     {" UTC  A-01  ", "  zaprogramowany\n"}},
    {"a unit the journal never saw programmed",
     {"journal", "JOURNAL", "--unit", "B-09", "--save", "b.tkn"},
     1,
     {"unit 'B-09' was never programmed"},
     {"jednostka 'B-09' nie została nigdy zaprogramowana"}},
};

class StationLanguage : public StationBench {
  protected:
    void SetUp() override {
        StationBench::SetUp();
        WriteUnits("unit;pin\nA-01;1001\n");
        const std::string bad = "unit;colour\nA-01;red\nA-02\n";
        test::WriteBytes(dir_ / "bad.csv", {bad.begin(), bad.end()});
    }
};

TEST_F(StationLanguage, SaysTheSameInEachLanguage) {
    const std::string port = AddBench();
    for (const bool polish : {true, false}) {
        const std::string journal = polish ? "pl.sqlite" : "en.sqlite";
        const std::string locale = polish ? "LC_ALL=pl_PL.UTF-8" : "LC_ALL=C.UTF-8";
        for (const LanguageRun& run : kRuns) {
            std::vector<std::string> args = run.args;
            for (std::string& arg : args) {
                arg = arg == "JOURNAL" ? journal : arg == "PORT" ? port : arg;
            }
            const test::ToolRun ran = Tool(args, locale + " timeout 150");
            const std::string said = ran.out + ran.err;
            EXPECT_EQ(ran.code, run.code) << run.what << ", " << locale << ":\n" << said;
            for (const std::string& fragment : polish ? run.polish : run.english) {
                EXPECT_NE(said.find(fragment), std::string::npos)
                    << run.what << ", " << locale << ": no '" << fragment << "' in\n"
                    << said;
            }
        }
    }
}

}  // namespace
}  // namespace telikon::emulator
