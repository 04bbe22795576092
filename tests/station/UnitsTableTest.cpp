#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ImageLayout.h"
#include "UnitsTable.h"

namespace telikon::station {
namespace {

std::vector<std::string> Problems(const UnitsTable& table) {
    std::vector<std::string> lines;
    for (const TableProblem& p : table.problems) {
        lines.push_back(std::to_string(p.line) + ": " + (p.column.empty() ? "" : p.column + ": ") +
                        p.reason);
    }
    return lines;
}

// Every bad value, with the line and the column it stands in, and nothing else.
TEST(UnitsTable, ReportsEveryBadValueWithItsLineAndColumn) {
    const std::string text =
        "unit,phone1,pin,sms_report,t1_low,report_period,gsm_network,colour\n"
        "A-01,+48600100200,1234,Raport,-5,60,26,red\n"  // good but for the column
        "A-02,600-100,12345,\"$17\",121,65536,100,\n"   // five bad values
        "A-01,,,,,,,\n"                                 // the same unit again
        ",123,x,\"" +
        std::string(41, 'a') +
        "\",-41,-1,abc,\n"  // no unit, and more
        "A-05,1\n";         // too few cells
    const UnitsTable table = ReadUnitsTable(text, ConfigImage{});
    const std::vector<std::string> expected{
        "1: colour: unknown column",
        "3: phone1: not a telephone number (up to 14 characters: digits, a leading + or *)",
        "3: pin: a PIN is up to 4 digits",
        "3: sms_report: a $ must be followed by three digits",
        "3: t1_low: not a whole number from -40 to 120",
        "3: report_period: not a whole number from 0 to 65535",
        "3: gsm_network: not a whole number from 0 to 99",
        "4: unit: 'A-01' is named on an earlier line",
        "5: unit: empty",
        "5: pin: a PIN is up to 4 digits",
        "5: sms_report: too long: at most 40 characters, a $nnn code counting as one",
        "5: t1_low: not a whole number from -40 to 120",
        "5: report_period: not a whole number from 0 to 65535",
        "5: gsm_network: not a whole number from 0 to 99",
        "6: has 2 cells, the header 8",
    };
    EXPECT_EQ(Problems(table), expected);
}

// What spreadsheets write: a byte-order mark, semicolons, quoted cells with the separator, quotes
// and line breaks in them; Polish letters stored as plain letters; empty cells keep the base.
TEST(UnitsTable, ReadsWhatSpreadsheetsWrite) {
    const std::string text =
        "\xEF\xBB\xBFunit;sms_l1_on;phone2;pin\n"
        "\"Blok \"\"A\"\"; klatka 1\";\"Zał. 1; \"\"L1\"\" $170\";;12\n"
        "B-2;\"Linia\n"
        "druga\";600100200;\n";
    ConfigImage base{};
    base[field::kPhone2] = 0x55;
    base[field::kPin.offset + 3] = '7';
    const UnitsTable table = ReadUnitsTable(text, base);
    ASSERT_TRUE(table.problems.empty()) << Problems(table).front();
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].unit, "Blok \"A\"; klatka 1");
    EXPECT_EQ(table.rows[0].line, 2);
    EXPECT_EQ(table.rows[1].line, 3);

    const ConfigImage first = ImageForUnit(base, table.rows[0]);
    const std::string l1On(reinterpret_cast<const char*>(&first[field::kSmsL1On]), 16);
    EXPECT_EQ(l1On, std::string("Zal. 1; \"L1\" \xAA\0", 15) + '\0');
    EXPECT_EQ(first[field::kPhone2], 0x55);  // an empty cell keeps the template's value
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&first[field::kPin.offset]), 4),
              std::string("12\0"
                          "7",
                          4));  // a shorter PIN ends with 0, as the editor stores it

    const ConfigImage second = ImageForUnit(base, table.rows[1]);
    EXPECT_EQ(second[field::kSmsL1On + 5], '\n');
    EXPECT_NE(second[field::kPhone2], 0x55);
}

// A character code page 1250 lacks would reach the module as "?" (or, first in a telephone
// number, be dropped); the unit's name goes only to the journal and may hold any.
TEST(UnitsTable, RefusesACharacterTheModuleCannotStore) {
    const std::string text =
        "unit;sms_report;phone1;sms_l1_on\n"
        "Klatka \xC4\x89 \xF0\x9F\x94\xA5;Po\xC5\xBC"
        "ar \xC4\x89;\xC4\x89"
        "600100200;Alarm \xF0\x9F\x94\xA5\n"
        "B;Po\xC5\xBC"
        "ar?;;\n";  // a question mark of the table's own is kept
    const UnitsTable table = ReadUnitsTable(text, ConfigImage{});
    const std::vector<std::string> expected{
        "2: sms_report: '\xC4\x89' cannot be stored in the module (code page 1250)",
        "2: phone1: '\xC4\x89' cannot be stored in the module (code page 1250)",
        "2: sms_l1_on: '\xF0\x9F\x94\xA5' cannot be stored in the module (code page 1250)",
    };
    EXPECT_EQ(Problems(table), expected);
}

TEST(UnitsTable, RefusesWhatIsNoTable) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "1: the table is empty: a header row is needed"},
        {"phone1\n600100200\n", "1: unit: the column is missing"},
        {"unit\n", "1: no units below the header"},
        {"unit,pin\n\"A,1\n", "2: not a valid CSV table: "},  // a quote never closed
    };
    for (const auto& [text, start] : cases) {
        const UnitsTable table = ReadUnitsTable(text, ConfigImage{});
        ASSERT_EQ(table.problems.size(), 1u) << text;
        EXPECT_TRUE(Problems(table).front().starts_with(start)) << Problems(table).front();
        EXPECT_TRUE(table.rows.empty());
    }
}

}  // namespace
}  // namespace telikon::station
