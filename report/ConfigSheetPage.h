#pragma once

// The configuration sheet: every setting of one configuration on one printable page, grouped as
// the editors group them, for the installer to leave with the customer.

#include <string>

#include "ConfigImage.h"

namespace telikon::report {

struct SheetOptions {
    std::string title;     // the page's heading; empty: the file's name
    std::string fileName;  // as shown; empty for a configuration never saved
    std::string madeOn;    // the date the sheet says it was made, as it is printed
    bool showPin = false;  // the PIN itself, not only whether one is set
};

std::string ConfigSheetHtml(const ConfigImage& image, const SheetOptions& options);

}  // namespace telikon::report
