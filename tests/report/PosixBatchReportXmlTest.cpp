#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "BatchReportFixture.h"

namespace telikon::report {
namespace {

constexpr const char* kXmllint = "/usr/bin/xmllint";

// What xmllint says about `file` with `options`; "status N" first where it ends with one.
std::string Xmllint(const std::string& options, const std::filesystem::path& file) {
    const std::filesystem::path said = file.string() + ".said";
    const int status = std::system((std::string(kXmllint) + " " + options + " '" + file.string() +
                                    "' 2>'" + said.string() + "'")
                                       .c_str());
    return (status == 0 ? "" : "status " + std::to_string(status) + "\n") + test::FileText(said);
}

// xmllint reads HTML as of before 2008: the newer elements it does not know are no fault.
std::string Faults(const std::string& said) {
    const std::regex unknownTag(
        R"(.*HTML parser error : Tag (svg|figure|title|desc|rect|line|text|circle|polyline) invalid)");
    std::string faults;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("error") != std::string::npos && !std::regex_match(line, unknownTag)) {
            faults += line + "\n";
        }
    }
    return faults;
}

// Browsers forgive a broken page; a print service, a mail client or a search index may not. The
// page parses as HTML, and each chart, cut out, as XML on its own.
TEST(BatchReportXml, ThePageAndEachChartAreWellFormed) {
    ASSERT_TRUE(std::filesystem::exists(kXmllint)) << "scripts/install-deps.sh installs it";
    telikon::test::TempDir dir;
    const std::string page = BatchReportHtml(test::FiguresOf(station::test::Batch()),
                                             {"journal.sqlite", "2026-12-01T13:00:00Z", {}});
    std::ofstream(dir / "report.html", std::ios::binary) << page;
    EXPECT_EQ(Faults(Xmllint("--html --noout", dir / "report.html")), "");

    int charts = 0;
    for (std::size_t at = page.find("<svg "); at != std::string::npos;
         at = page.find("<svg ", at + 1)) {
        const std::size_t end = page.find("</svg>", at) + 6;
        const std::filesystem::path file = dir / ("chart" + std::to_string(++charts) + ".svg");
        std::ofstream(file, std::ios::binary) << page.substr(at, end - at);
        EXPECT_EQ(Xmllint("--noout", file), "") << file;
    }
    EXPECT_EQ(charts, 5);
}

}  // namespace
}  // namespace telikon::report
