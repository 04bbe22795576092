/*
 * Checks the HTML configuration sheet against the items that the report lists. Each item must
 * appear once with the same label and value, under its section heading and in order, and nothing
 * else may form a table row. Helpers build images with every field set, texts that HTML must
 * escape and a PIN, and the cases differ in whether the PIN is shown. Other tests check the
 * heading built from the options, the escaping, and that the page fetches nothing and, where
 * xmllint is installed, parses without any message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "Checksum.h"
#include "ConfigReport.h"
#include "ConfigSheetPage.h"
#include "HtmlPage.h"
#include "ImageLayout.h"
#include "PhoneNumber.h"
#include "Pin.h"
#include "SmsText.h"
#include "TempDir.h"

namespace telikon::report {
namespace {

void StoreSms(ConfigImage& image, std::size_t offset, const char* utf8) {
    // An ASSERT failure here returns only from this helper; the calling test is marked failed but
    // goes on.
    ASSERT_EQ(EncodeSmsText(SmsStorableBytes(utf8), &image[offset]), SmsEncodeResult::Stored);
}

// Every field set, every flag on (so the bits without a meaning are listed too), texts that
// HTML must escape, variable codes, and the PIN 4711.
ConfigImage EverythingSet() {
    ConfigImage image{};
    EncodePhoneNumber("+48602951111", &image[field::kSmsc]);
    EncodePhoneNumber("600100200", &image[field::kPhone1]);
    EncodePhoneNumber("511222333", &image[field::kPhone2]);
    EncodePhoneNumber("*100#", &image[field::kPhone3]);
    // This is the PIN that the cases either hide or show, and search for to prove it absent.
    StorePin(image, "4711");
    image[field::kGsmNetwork] = 26;
    StoreSms(image, field::kSmsL1On, "Włączono <pompę> & \"$174\"");
    StoreSms(image, field::kSmsL1Off, "Wyłączono, temp. $174 'C");
    StoreSms(image, field::kSmsL2On, "ALARM! Zalanie piwnicy");
    StoreSms(image, field::kSmsL2Off, "Koniec alarmu");
    StoreSms(image, field::kSmsReport, "Raport: T1=$174 T2=$175");
    // Every bit of every input line is set, so each line's bits without a meaning are listed.
    std::fill_n(image.begin() + field::kInputLineFirst, field::kInputLineCount, 0xFF);
    image[field::kReportPeriod.offset] = 0xA0;  // 1440 minutes
    image[field::kReportPeriod.offset + 1] = 0x05;
    image[field::kSmsLimit] = 20;
    image[field::kT1Low] = static_cast<std::uint8_t>(-5);
    image[field::kT1High] = 25;
    image[field::kT2Low] = 30;
    image[field::kT2High] = 60;
    // Every flag byte is fully set, so every yes/no field reads yes and the bits without a meaning
    // appear.
    for (const std::size_t flags : {field::kReportRecipients, field::kClipFlags, field::kSmsControl,
                                    field::kFunctionsA, field::kFunctionsB}) {
        image[flags] = 0xFF;
    }
    // Stored last, so the sheet reports the checksum as matching.
    StoreImageChecksum(image);
    return image;
}

ConfigImage WithoutPin(ConfigImage image) {
    // Clears the PIN, then stores a fresh checksum so that the image still matches.
    StorePin(image, "");
    StoreImageChecksum(image);
    return image;
}

std::string Row(const std::string& label, const std::string& value) {
    // The exact row markup for a label and value, escaped as the page escapes them, so one match
    // proves both sit in the same row.
    return "<th scope=\"row\">" + EscapeHtml(label) + "</th><td>" + EscapeHtml(value) + "</td>";
}

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    // Searching again from one past each match counts overlapping occurrences too.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

struct SheetCase {
    const char* name;
    ConfigImage image;
    bool showPin;
    std::string pinShown;  // what the PIN's row says
    std::string absent;    // what the page must not hold anywhere
};

std::vector<SheetCase> SheetCases() {
    // Defaults set no flag bits, so no bits without a meaning may be listed. A hidden PIN must not
    // leak its digits, and a shown PIN must not read as merely set.
    return {
        {"defaults", ConfigImage{}, false, "nieustawiony", "bity bez znaczenia"},
        {"everything set, PIN hidden", EverythingSet(), false, "ustawiony", "4711"},
        {"everything set, PIN shown", EverythingSet(), true, "4711", "ustawiony"},
        {"no PIN, asked to show it", WithoutPin(EverythingSet()), true, "(brak)", "4711"},
    };
}

// The sheet and `telikon show` agree: every field show lists is on the sheet under the same
// name with the same value, under its editor's heading, and nothing else is.
TEST(ConfigSheetPageTest, HoldsEveryFieldShowListsWithItsValue) {
    for (const SheetCase& c : SheetCases()) {
        SCOPED_TRACE(c.name);
        // The options are the title, the file name, an empty date and whether to show the PIN.
        const std::string page = ConfigSheetHtml(c.image, {"Tytuł", "site.tkn", "", c.showPin});
        std::vector<std::string> sections;
        std::size_t rows = 0;
        for (const ReportItem& item : ShownItems(c.image)) {
            // Items without a section belong to the heading, written as label, colon and the value
            // in bold rather than as a table row.
            if (item.section.empty()) {
                EXPECT_NE(page.find(EscapeHtml(item.label) + ": <b>" + EscapeHtml(item.value)),
                          std::string::npos)
                    << item.label;
                continue;
            }
            ++rows;
            if (sections.empty() || sections.back() != item.section) {
                sections.push_back(item.section);
            }
            // The PIN row shows what the case expects rather than the item's own value.
            const std::string& value = item.label == "Numer PIN" ? c.pinShown : item.value;
            // Exactly once, so a field written twice fails as well.
            EXPECT_EQ(Count(page, Row(item.label, value)), 1U) << item.label << ": " << value;
        }
        // Every tr must be one of the counted rows, so the sheet holds nothing that the item list
        // lacks.
        EXPECT_EQ(Count(page, "<tr>"), rows);
        std::size_t at = 0;
        for (const std::string& section : sections) {
            // Each search starts where the previous heading was found, so the headings must appear
            // in item order.
            at = page.find("<h2>" + EscapeHtml(section) + "</h2>", at);
            EXPECT_NE(at, std::string::npos) << section << " (in the editors' order)";
        }
        EXPECT_EQ(page.find(c.absent), std::string::npos) << c.absent;
    }
}

TEST(ConfigSheetPageTest, EscapesWhatTheFileHolds) {
    const std::string page = ConfigSheetHtml(EverythingSet(), {"", "", "", false});
    // The stored text comes back quoted, with its inner quotes backslash-escaped, and is then
    // HTML-escaped; the stored form carries no Polish diacritics.
    EXPECT_NE(page.find("&quot;Wlaczono &lt;pompe&gt; &amp; \\&quot;$174\\&quot;&quot;"),
              std::string::npos);
    EXPECT_EQ(page.find("<pompe>"), std::string::npos);
}

// The heading: the title given, else the file's name; the file, the checksum and the date.
TEST(ConfigSheetPageTest, HeadingNamesTheConfiguration) {
    struct Case {
        SheetOptions options;
        std::string title;  // as the page holds it
        std::string absent;
    };
    // A title with markup is escaped; with no title the file name stands in; with no file name the
    // file line is left out.
    const Case cases[] = {
        {{"Zakład <A&B>", "site.tkn", "2026-12-14", false}, "Zakład &lt;A&amp;B&gt;", "<A&B>"},
        {{"", "dir/site.tkn", "2026-12-14", false}, "dir/site.tkn", "Tytuł"},
        {{"A-07", "", "2026-12-14", false}, "A-07", "Plik:"},
    };
    for (const Case& c : cases) {
        const std::string page = ConfigSheetHtml(ConfigImage{}, c.options);
        EXPECT_NE(page.find("<h1>" + c.title + "</h1>"), std::string::npos) << page;
        EXPECT_NE(page.find("<title>Arkusz konfiguracji: " + c.title + "</title>"),
                  std::string::npos);
        if (!c.options.fileName.empty()) {
            EXPECT_NE(page.find("Plik: <b>" + c.options.fileName + "</b>"), std::string::npos);
        }
        // An all-zero image gives checksum 0x0000 and counts as matching.
        EXPECT_NE(page.find("Suma kontrolna: <b>0x0000 (zgodna)</b>"), std::string::npos);
        EXPECT_NE(page.find("Sporządzono: <b>2026-12-14</b>"), std::string::npos);
        EXPECT_EQ(page.find(c.absent), std::string::npos) << c.absent;
    }
}

// One HTML document a browser reads as written, that fetches nothing from anywhere.
TEST(ConfigSheetPageTest, IsOneSelfContainedDocument) {
    const std::string page = ConfigSheetHtml(EverythingSet(), {"<Zakład>", "a&b.tkn", "", true});
    EXPECT_NE(page.find("<html lang=\"pl\">"), std::string::npos);
    // Stricter than the batch page: here no href is allowed at all.
    for (const char* reference : {"http", "src=", "href", "url(", "@import", "<script", "<link"}) {
        EXPECT_EQ(page.find(reference), std::string::npos) << reference;
    }
    // Parsing needs xmllint at this fixed path; without it, the test ends here as skipped.
    if (!std::filesystem::exists("/usr/bin/xmllint")) {
        GTEST_SKIP() << "no /usr/bin/xmllint";
    }
    test::TempDir dir;
    std::ofstream(dir / "sheet.html", std::ios::binary) << page;
    // Single quotes keep the paths whole for the shell, and all of xmllint's output goes to a
    // file.
    const std::string command = "/usr/bin/xmllint --html --noout '" +
                                (dir / "sheet.html").string() + "' > '" + (dir / "said").string() +
                                "' 2>&1";
    // Exit status 0 together with empty output means the parser found nothing to report about the
    // page.
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream said(dir / "said");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(said), {}), "");
}

}  // namespace
}  // namespace telikon::report
