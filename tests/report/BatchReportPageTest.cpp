/*
 * Checks the batch report page against the figures it is built from. A fixture batch is read into
 * figures, and those figures become both the HTML page and the JSON that scripts read; the tests
 * then compare the page's tables cell by cell with that JSON. TableRows and the regex helpers pull
 * cell text out of the page, while Expected, Text and Yield turn JSON lists into rows in the form
 * the page writes them. Other tests write the page through a SQLite journal and the file writer,
 * switch the text language to Polish and reset it in TearDown, and check how an unusable journal
 * or output path is reported.
 */
#include "BatchReportPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "BatchFiguresJson.h"
#include "BatchReportFixture.h"
#include "SvgChart.h"
#include "Texts.h"

namespace telikon::report {
namespace {

using nlohmann::json;
using Rows = std::vector<std::vector<std::string>>;

// The cells of each body row of the table `id`, as the page writes them.
Rows TableRows(const std::string& page, const std::string& id) {
    // Only the first table with this exact id counts. A page without it yields no rows, so a later
    // row comparison fails instead of throwing.
    const std::size_t start = page.find("<table id=\"" + id + "\">");
    if (start == std::string::npos) {
        return {};
    }
    // If no closing tag follows, the length runs past the end and substr takes the rest of the
    // page.
    const std::string table = page.substr(start, page.find("</table>", start) - start);
    Rows rows;
    // The non-greedy groups stop at the first closing tag. In ECMAScript syntax '.' does not cross
    // line breaks, so a row or cell is found only when it sits on one line.
    const std::regex row("<tr>(.*?)</tr>");
    // [^>]* lets cells carry attributes. Header cells written as th never match, so header rows
    // end up with no texts.
    const std::regex cell("<td[^>]*>(.*?)</td>");
    for (auto r = std::sregex_iterator(table.begin(), table.end(), row);
         r != std::sregex_iterator(); ++r) {
        const std::string cells = (*r)[1];
        std::vector<std::string> texts;
        for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell);
             c != std::sregex_iterator(); ++c) {
            texts.push_back((*c)[1]);
        }
        // Rows with no td cells, such as a header row, are left out, so the result holds body rows
        // only.
        if (!texts.empty()) {
            rows.push_back(texts);
        }
    }
    return rows;
}

// Strings come out without their JSON quotes, numbers and other values as their JSON text, and
// null as an empty cell.
std::string Text(const json& value) {
    if (value.is_null()) {
        return "";
    }
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string Yield(const json& value) {
    // A share is multiplied by 100 and passed through FormatNumber, so the page's number format
    // applies. A null share shows as the fixed mark used for a missing value.
    return value.is_null() ? "\xE2\x80\x94" : FormatNumber(value.get<double>() * 100) + " %";
}

// The rows a table must have: for each item of the JSON's list `key`, its values under `fields`
// in order ("%" before a field: the share written as a percentage).
Rows Expected(const json& figures, const std::string& key, const std::vector<std::string>& fields) {
    Rows rows;
    for (const json& item : figures.at(key)) {
        std::vector<std::string> row;
        for (const std::string& field : fields) {
            // A field such as "%first_pass_yield" is looked up as first_pass_yield and formatted
            // by Yield. at() throws when the JSON lacks a key, which fails the test.
            row.push_back(field[0] == '%' ? Yield(item.at(field.substr(1))) : Text(item.at(field)));
        }
        rows.push_back(row);
    }
    return rows;
}

// The first `count` cells of each row.
Rows Leading(Rows rows, std::size_t count) {
    // Page tables may have more columns than the JSON fields checked, so only the compared width
    // is kept. Shorter rows stay as they are and then fail the comparison.
    for (auto& row : rows) {
        row.resize(std::min(row.size(), count));
    }
    return rows;
}

class BatchReportPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The fixture batch is counted in full through a memory journal. The same figures feed
        // both the page and the JSON, so any difference lies in how the page writes them.
        const station::BatchFigures read = test::FiguresOf(station::test::Batch());
        // Source name, creation stamp and an empty filter.
        page = BatchReportHtml(read, {"journal.sqlite", "2026-12-01T13:00:00Z", {}});
        figures = BatchFiguresJson(read);
    }

    std::string page;
    json figures;
};

// A page that stands alone: it is mailed, archived and printed where no network is.
TEST_F(BatchReportPageTest, RefersToNothingOutsideItself) {
    // Each of these would fetch something from outside or run code, so none may appear anywhere in
    // the page text.
    for (const char* reference : {"http", "src=", "url(", "@import", "<script", "<link"}) {
        EXPECT_EQ(page.find(reference), std::string::npos) << reference;
    }
    // Links are allowed only as jumps within the page: each href must open with a quote followed
    // by a hash.
    for (std::size_t at = page.find("href="); at != std::string::npos;
         at = page.find("href=", at + 1)) {
        EXPECT_EQ(page.substr(at, 7), "href=\"#") << page.substr(at, 40);
    }
}

// Every chart is an image with a title and a description for a screen reader, its labels are
// text, and its numbers follow it in a table.
TEST_F(BatchReportPageTest, EachChartIsANamedImageWithItsTableBelow) {
    std::vector<std::string> charts;
    for (std::size_t at = page.find("<svg "); at != std::string::npos;
         at = page.find("<svg ", at + 1)) {
        // The opening tag without its closing bracket, so the attributes can be matched on their
        // own.
        const std::string open = page.substr(at, page.find('>', at) - at);
        std::smatch named;
        // The backreference makes the title and description ids share the chart's id; for example,
        // ports gives ports-title and ports-desc.
        ASSERT_TRUE(std::regex_search(
            open, named, std::regex(R"( role="img" aria-labelledby="([a-z-]+)-title \1-desc")")))
            << open;
        const std::string id = named[1];
        charts.push_back(id);
        // The +7 is the length of "</desc>", so head runs from the tag's '>' through the
        // description's closing tag and must hold nothing else.
        const std::size_t headEnd = page.find("</desc>", at) + 7;
        const std::string head = page.substr(at + open.size(), headEnd - at - open.size());
        EXPECT_TRUE(std::regex_match(
            head, std::regex(">\n<title id=\"" + id + "-title\">[^<]+</title>\n<desc id=\"" + id +
                             "-desc\">[^<]+</desc>")))
            << head;
        const std::string below = "</svg>\n</figure>\n<table id=\"" + id + "-table\">";
        // The chart's closing tag must be followed at once by the end of the figure and by the
        // table whose id is the chart's id plus "-table".
        EXPECT_EQ(page.compare(page.find("</svg>", at), below.size(), below), 0) << id;
    }
    // The charts must appear in exactly this order, with no others; the loop above collects them
    // as they occur.
    EXPECT_EQ(charts,
              (std::vector<std::string>{"per-hour", "ports", "stations", "kinds", "durations"}));
    // Each label must be written as the whole content of a text element, which is what the closing
    // "</text>" in each pattern checks.
    for (const char* label :
         {">hour the attempts finished (UTC)</text>", ">count</text>", ">11:00</text>",
          ">first-pass yield (%)</text>", ">A: usb-FTDI_A1 (A1)</text>",
          ">restart-not-delivered</text>", ">running share</text>", ">100 %</text>",
          ">protocol minimum 12.3 s</text>", ">seconds from start to end</text>"}) {
        EXPECT_NE(page.find(label), std::string::npos) << label;
    }
}

// What the charts draw is what a script reads from the JSON: the same figures, row for row.
TEST_F(BatchReportPageTest, EachTableCarriesTheJsonsNumbers) {
    // Each case pairs a page table with a JSON list and the fields that the table's leading
    // columns show.
    const struct {
        std::string table;
        std::string key;
        std::vector<std::string> fields;
    } cases[] = {
        {"per-hour-table", "per_hour", {"hour", "programmed", "failed"}},
        {"ports-table",
         "ports",
         {"station", "port", "adapter_serial", "attempts", "first_attempts", "first_passed",
          "%first_pass_yield", "failures"}},
        {"stations-table",
         "station_figures",
         {"station", "attempts", "first_attempts", "first_passed", "%first_pass_yield",
          "failures"}},
        {"kinds-table", "failures_by_kind", {"kind", "failures"}},
        {"durations-table", "durations", {"from_seconds", "to_seconds", "attempts"}},
        {"given-up", "units_failed_for_good", {"unit", "attempts", "programmed", "failures"}},
        {"programmed-again",
         "units_programmed_again",
         {"unit", "attempts", "programmed", "failures"}},
    };
    for (const auto& c : cases) {
        const Rows expected = Expected(figures, c.key, c.fields);
        // Every list is non-empty for this batch, so no table can pass by being empty on both
        // sides.
        EXPECT_FALSE(expected.empty()) << c.key << ": the batch shows every table";
        EXPECT_EQ(Leading(TableRows(page, c.table), c.fields.size()), expected) << c.table;
    }
    // The kinds table has two more columns after the JSON's fields, and its last row must bring
    // the running share to 100 %.
    EXPECT_EQ(TableRows(page, "kinds-table").back(),
              (std::vector<std::string>{"restart-not-delivered", "1", "11.1 %", "100 %"}))
        << "the last kind completes the running share";

    // The batch table holds a label and a value per row. Only the value at index 1 is compared,
    // and at() throws on a row with a single cell.
    const Rows batch = TableRows(page, "batch");
    // The literal texts are what the page writes when no units table is given, or where it joins
    // names. The other values are taken from the JSON.
    const std::vector<std::vector<std::string>> expectedBatch = {
        {"1A2B, 3C4D"},
        {"not known (no units table given)"},
        {Text(figures["units"])},
        {Text(figures["programmed"])},
        {Text(figures["failed_for_good"])},
        {"not known (no units table given)"},
        {Text(figures["first_attempt"])},
        {Text(figures["last_attempt"])},
        {"A, B"},
        {"A: COM2, B: usb-FTDI_B1 (B1), A: usb-FTDI_A1 (A1)"},
        {Text(figures["attempts"])},
        {Text(figures["interrupted"])}};
    Rows values;
    for (const auto& row : batch) {
        values.push_back({row.at(1)});
    }
    EXPECT_EQ(values, expectedBatch);
}

// The tool and the station window write the page with the moment it was made; the filter is
// said in words.
TEST(BatchReportPage, SaysWhereItsFiguresComeFromAndWhenItWasMade) {
    // The page is made the way the tool makes it, from a SQLite journal on disk through the file
    // writer, so its stamp is the real moment of writing.
    telikon::test::TempDir dir;
    const Rows source =
        TableRows(test::ReportOfJournal(dir, station::test::Batch()), "report-source");
    ASSERT_EQ(source.size(), 1U);
    EXPECT_EQ(source[0][0], Utf8FromPath(dir / "journal.sqlite"));
    // Only the shape of the stamp can be checked, since it depends on when the test runs.
    EXPECT_TRUE(std::regex_match(source[0][1], std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << source[0][1];
    // An empty filter is written as "all".
    EXPECT_EQ(source[0][2], "all");

    // A filter with a start and a station but no end is written in words, and the empty part is
    // left out.
    const std::string filtered = BatchReportHtml(test::FiguresOf(station::test::Batch()),
                                                 {"j", "now", {"2026-12-01T11:00:00Z", "", "B"}});
    EXPECT_EQ(TableRows(filtered, "report-source")[0][2],
              "started from 2026-12-01T11:00:00Z, at station B");
}

// A Polish reader gets the page in Polish: its words, its numbers with a decimal comma and its
// moments as Polish writes them; the figures' JSON, which scripts read, does not change.
class BatchReportPageInPolishTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The JSON is taken before the language switches, so the test can show later that the
        // switch leaves it unchanged.
        english = BatchFiguresJson(read);
        SetTextLanguage("pl");
        page = BatchReportHtml(read, {"journal.sqlite", "2026-12-01T13:00:00Z", {}});
    }
    // The language setting is global, so it is reset after each test whatever the outcome;
    // otherwise later tests would read Polish.
    void TearDown() override { SetTextLanguage(""); }

    // Members are initialised before SetUp runs, so read is ready when SetUp uses it.
    const station::BatchFigures read = test::FiguresOf(station::test::Batch());
    json english;
    std::string page;
};

TEST_F(BatchReportPageInPolishTest, SaysItsWordsNumbersAndMomentsInPolish) {
    // rfind from position 0 tests whether the page starts with this text.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"pl\">", 0), 0U);
    for (const char* text :
         {"<title>Raport partii</title>", "<h1>Raport partii</h1>", "<h2>Partia</h2>",
          "<h2>Niepowodzenia według rodzaju</h2>", ">minimum protokołu 12,3 s</text>",
          ">udział narastający</text>", ">Sumy kontrolne wysłanych obrazów</td>"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
    // None of these English texts may remain anywhere on the page.
    for (const char* english : {"Batch report", "The batch", "Failures by kind", "protocol minimum",
                                "running share", " of ", " failed"}) {
        EXPECT_EQ(page.find(english), std::string::npos) << english;
    }
    // This is the same row as on the English page, but the share has a decimal comma.
    EXPECT_EQ(TableRows(page, "kinds-table").back(),
              (std::vector<std::string>{"restart-not-delivered", "1", "11,1 %", "100 %"}));
    EXPECT_EQ(TableRows(page, "report-source")[0][1], "01.12.2026 13:00:00");

    // Each stamp of the journal as the same moment in Polish: 2026-12-01T10:00:00Z is 01.12.2026
    // 10:00:00.
    const json figures = BatchFiguresJson(read);
    // Rearranges an ISO stamp by position: characters 8-9 give the day, 5-6 the month, 0-3 the
    // year, then the time from 11 to 18.
    const auto polish = [](const json& stamp) {
        const std::string iso = stamp.get<std::string>();
        return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) + " " +
               iso.substr(11, 8);
    };
    const Rows batch = TableRows(page, "batch");
    // The Polish batch table keeps the twelve rows the English one has, so rows 6 and 7 are the
    // first and last attempt.
    ASSERT_EQ(batch.size(), 12U);
    EXPECT_EQ(batch[6],
              (std::vector<std::string>{"Pierwsza próba", polish(figures["first_attempt"])}));
    EXPECT_EQ(batch[7][1], polish(figures["last_attempt"]));
    const Rows hours = TableRows(page, "per-hour-table");
    ASSERT_EQ(hours.size(), figures["per_hour"].size());
    for (std::size_t i = 0; i < hours.size(); ++i) {
        EXPECT_EQ(hours[i][0], polish(figures["per_hour"][i]["hour"]));
    }
    // The chart's hour labels are shorter: day and month, then hours and minutes only.
    const std::string first = figures["per_hour"][0]["hour"];
    const std::string label =
        ">" + first.substr(8, 2) + "." + first.substr(5, 2) + " " + first.substr(11, 5) + "</text>";
    EXPECT_NE(page.find(label), std::string::npos) << label;

    // The JSON taken now, with Polish active, must equal the one taken before the switch.
    EXPECT_EQ(figures, english);
}

TEST(BatchReportPage, AnEmptyJournalSaysThereIsNothingYet) {
    telikon::test::TempDir dir;
    // With no attempts, the page says so and draws no chart at all.
    const std::string page = test::ReportOfJournal(dir, {});
    EXPECT_NE(page.find("Nothing yet"), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
}

TEST(BatchReportPage, AJournalOrFileThatCannotBeUsedIsSaidAsSuch) {
    telikon::test::TempDir dir;
    const std::string missing = Utf8FromPath(dir / "missing.sqlite");
    // A journal path that does not exist fails as a journal error whose reason starts with that
    // path, and no report file is left behind.
    ReportStatus status = WriteBatchReport(missing, {}, nullptr, dir / "report.html");
    EXPECT_EQ(status.code(), ReportError::Journal);
    EXPECT_EQ(status.reason().rfind(missing + ": ", 0), 0U) << status.reason();
    EXPECT_FALSE(std::filesystem::exists(dir / "report.html"));

    // Creates a usable journal, and a report the test ignores, so that the next call can fail only
    // at saving.
    test::ReportOfJournal(dir, {});
    // The output folder does not exist, so saving fails as a write error whose reason starts with
    // the target path.
    status = WriteBatchReport(Utf8FromPath(dir / "journal.sqlite"), {}, nullptr,
                              dir / "no-such-folder" / "report.html");
    EXPECT_EQ(status.code(), ReportError::Write);
    EXPECT_EQ(status.reason().rfind(
                  Utf8FromPath(dir / "no-such-folder" / "report.html") + ": cannot save: ", 0),
              0U)
        << status.reason();
}

}  // namespace
}  // namespace telikon::report
