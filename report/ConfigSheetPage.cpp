#include "ConfigSheetPage.h"

#include <algorithm>
#include <vector>

#include "ConfigReport.h"
#include "HtmlPage.h"

namespace telikon::report {

namespace {

// One A4 sheet: smaller type than the other pages and the editors in two columns side by side
// (one above the other where the window is narrow), an editor never split between them, long SMS
// texts wrapped wherever they must be.
constexpr std::string_view kSheetCss = R"(
body { font-size: 8.5pt; line-height: 1.2; }
h1 { font-size: 15pt; }
h2 { font-size: 10pt; margin: 0 0 .25em; }
.kind { margin: 0; color: #555; font-size: 9pt; }
.about { margin: .2em 0 .8em; }
.about span { margin-right: 1.5em; white-space: nowrap; }
.editors { display: flex; flex-wrap: wrap; gap: 0 6mm; }
.column { flex: 1 1 85mm; min-width: 0; }
.editor { break-inside: avoid; page-break-inside: avoid; margin-bottom: .7em; }
.editor table { width: 100%; margin: 0; }
.editor th, .editor td { padding: .1em .35em; }
th[scope=row] { font-weight: normal; width: 42%; }
td { overflow-wrap: anywhere; }
@media print { body { font-size: 7.5pt; } }
)";

void AppendAbout(std::string& page, const std::string& label, const std::string& value) {
    page += "<span>" + EscapeHtml(label) + ": <b>" + EscapeHtml(value) + "</b></span>\n";
}

// One editor's settings as the sheet shows them.
struct Editor {
    std::string name;
    std::vector<std::pair<std::string, std::string>> rows;  // label and value
};

std::vector<Editor> EditorsOf(const std::vector<ReportItem>& items, bool showPin) {
    std::vector<Editor> editors;
    for (const ReportItem& item : items) {
        if (item.section.empty()) {
            continue;
        }
        if (editors.empty() || editors.back().name != item.section) {
            editors.push_back({item.section, {}});
        }
        const bool withheld = !item.withheld.empty() && !showPin;
        editors.back().rows.emplace_back(item.label, withheld ? item.withheld : item.value);
    }
    return editors;
}

// How many editors, in their order, go in the first column: as many as leave the two columns
// the most even in rows.
std::size_t FirstColumnLength(const std::vector<Editor>& editors) {
    std::size_t total = 0;
    for (const Editor& editor : editors) {
        total += editor.rows.size();
    }
    std::size_t best = editors.size();
    std::size_t bestTaller = total;
    std::size_t left = 0;
    for (std::size_t split = 1; split < editors.size(); ++split) {
        left += editors[split - 1].rows.size();
        if (const std::size_t taller = std::max(left, total - left); taller < bestTaller) {
            best = split;
            bestTaller = taller;
        }
    }
    return best;
}

void AppendEditor(std::string& page, const Editor& editor) {
    page += "<div class=\"editor\">\n<h2>" + EscapeHtml(editor.name) + "</h2>\n<table><tbody>\n";
    for (const auto& [label, value] : editor.rows) {
        page += "<tr><th scope=\"row\">" + EscapeHtml(label) + "</th><td>" + EscapeHtml(value) +
                "</td></tr>\n";
    }
    page += "</tbody></table>\n</div>\n";
}

}  // namespace

std::string ConfigSheetHtml(const ConfigImage& image, const SheetOptions& options) {
    const std::string title = !options.title.empty()      ? options.title
                              : !options.fileName.empty() ? options.fileName
                                                          : "Konfiguracja";
    std::string page = PageStart("pl", "Arkusz konfiguracji: " + title, kSheetCss);
    page += "<p class=\"kind\">Arkusz konfiguracji modułu</p>\n<h1>" + EscapeHtml(title) +
            "</h1>\n<p class=\"about\">\n";
    const std::vector<ReportItem> items = ShownItems(image);
    if (!options.fileName.empty()) {
        AppendAbout(page, "Plik", options.fileName);
    }
    for (const ReportItem& item : items) {
        if (item.section.empty()) {  // the checksum, which belongs to the file as a whole
            AppendAbout(page, item.label, item.value);
        }
    }
    if (!options.madeOn.empty()) {
        AppendAbout(page, "Sporządzono", options.madeOn);
    }
    page += "</p>\n<div class=\"editors\">\n<div class=\"column\">\n";
    const std::vector<Editor> editors = EditorsOf(items, options.showPin);
    const std::size_t firstColumn = FirstColumnLength(editors);
    for (std::size_t k = 0; k < editors.size(); ++k) {
        if (k == firstColumn) {
            page += "</div>\n<div class=\"column\">\n";
        }
        AppendEditor(page, editors[k]);
    }
    page += "</div>\n</div>\n";
    return page + PageEnd();
}

}  // namespace telikon::report
