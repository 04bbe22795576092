#pragma once

// The frame every page of the program shares: one self-contained HTML document (styles inline,
// no script, no reference to any other file or address) that reads in any browser and prints on
// A4.

#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "AtomicFile.h"

namespace telikon::report {

// `text` with &, <, >, " and ' escaped, for element content and quoted attribute values alike.
std::string EscapeHtml(std::string_view text);

// The document's start up to and including <body>: the language ("pl": the editors' own words;
// "en": the tool's), the title, the shared style sheet (screen and print) and then `extraCss`, a
// page's own rules.
std::string PageStart(std::string_view language, std::string_view title,
                      std::string_view extraCss = {});

// The document's end, closing what PageStart opened.
std::string PageEnd();

// Replaces the file at `path` with `page` through the one atomic writer.
WriteStatus WritePageFile(const std::filesystem::path& path, std::string_view page);

// `at` in the system's local time as `format` (strftime's) gives it, as pages are stamped and
// windows show times; empty when the system cannot tell it. Not for several threads at once:
// localtime's result is shared.
std::string LocalTimeText(std::time_t at, const char* format);

}  // namespace telikon::report
