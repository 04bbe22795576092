#include "ConfigSheetPage.h"

#include "HtmlPage.h"

namespace telikon::report {

std::string ConfigSheetHtml(const ConfigImage& image, const SheetOptions& options) {
    (void)image;
    const std::string title = options.title.empty() ? options.fileName : options.title;
    return PageStart("pl", title) + "<h1>" + EscapeHtml(title) + "</h1>\n" + PageEnd();
}

}  // namespace telikon::report
