#pragma once

// CLI11's refusals of a command line in the user's language.

#include <string>

namespace telikon::cli {

// `what` (a CLI::ParseError's e.what(), built by CLI11 in English) as the catalogue says it: the
// English shape is recognised and its values put into the translated sentence. A message of a
// shape not known here is returned as it is.
std::string ParseErrorText(const std::string& what);

}  // namespace telikon::cli
