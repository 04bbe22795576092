/*
 * Builds the program's self-contained HTML pages. PageStart opens a document carrying the shared
 * style sheet and a page's own rules, callers append content they have passed through EscapeHtml,
 * and PageEnd closes it. WritePageFile then hands the finished text to the atomic writer as raw
 * bytes. LocalTimeText formats the times that pages and windows show.
 */
#include "HtmlPage.h"

#include <cstdint>
#include <span>

namespace telikon::report {

namespace {

// Print keeps the figures whole: a chart or a table row never splits across pages, and the
// colours print as drawn (the series differ in lightness too, so grey print tells them apart).
constexpr std::string_view kSharedCss = R"(
:root { color-scheme: light; }
body { font-family: "DejaVu Sans", Arial, sans-serif; font-size: 10.5pt; color: #111;
       max-width: 190mm; margin: 1em auto; padding: 0 1em; line-height: 1.35; }
h1 { font-size: 17pt; margin: 0 0 .2em; }
h2 { font-size: 13pt; margin: 1.2em 0 .4em; border-bottom: 1px solid #888; }
table { border-collapse: collapse; margin: .4em 0 1em; }
th, td { border: 1px solid #aaa; padding: .15em .5em; text-align: left; vertical-align: top; }
td.number, th.number { text-align: right; font-variant-numeric: tabular-nums; }
caption { text-align: left; font-weight: bold; padding: .2em 0; }
figure { margin: .5em 0 1em; }
figcaption { font-size: 9.5pt; color: #333; }
svg { max-width: 100%; height: auto; }
.muted { color: #555; }
@page { size: A4; margin: 14mm; }
@media print {
  body { max-width: none; margin: 0; padding: 0; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
  figure, svg, tr { break-inside: avoid; page-break-inside: avoid; }
  h2 { break-after: avoid; page-break-after: avoid; }
  thead { display: table-header-group; }
}
)";

}  // namespace

// Each character is looked at on its own: the five that could end content or a quoted attribute
// become entities and every other byte is copied unchanged, so UTF-8 passes through intact. For
// example, `a<"b"` becomes `a&lt;&quot;b&quot;`. The reserve covers only the unescaped size, so
// the string grows again only when something is escaped.
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string PageStart(std::string_view language, std::string_view title,
                      std::string_view extraCss) {
    std::string page = "<!DOCTYPE html>\n<html lang=\"";
    // The language goes inside a quoted attribute, so it is escaped like any other text.
    page += EscapeHtml(language);
    page += "\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
    page += EscapeHtml(title);
    page += "</title>\n<style>";
    page += kSharedCss;
    // A page's own rules come after the shared ones, so under CSS's cascade they win where both
    // match equally, as the sheet's 8.5pt body type does over the shared 10.5pt.
    page += extraCss;
    page += "</style>\n</head>\n<body>\n";
    return page;
}

std::string PageEnd() {
    return "</body>\n</html>\n";
}

WriteStatus WritePageFile(const std::filesystem::path& path, std::string_view page) {
    // The page's characters are viewed as bytes in place. The span lives only for this call.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(page.data());
    return WriteFileAtomically(path, std::span(bytes, page.size()));
}

std::string LocalTimeText(std::time_t at, const char* format) {
    // The buffer starts empty, so a time that localtime cannot convert yields an empty string. At
    // most 31 characters of output fit.
    char text[32] = "";
    if (const std::tm* local = std::localtime(&at)) {
        std::strftime(text, sizeof text, format, local);
    }
    return text;
}

}  // namespace telikon::report
