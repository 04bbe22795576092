#pragma once

// The configuration sheet as the tool writes it, for `telikon sheet` and `telikon journal
// --sheet` alike.

#include <string>

#include "Commands.h"
#include "ConfigSheetPage.h"

namespace telikon::cli {

// Writes the sheet of `image`, dated today (local time), to `output` through the atomic writer,
// or to the command's output when `output` is empty. False, and the failure reported, when it
// could not be written.
bool WriteSheet(const ConfigImage& image, report::SheetOptions options, const std::string& output,
                CommandContext& context);

}  // namespace telikon::cli
