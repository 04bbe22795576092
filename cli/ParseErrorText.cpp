#include "ParseErrorText.h"

#include <array>
#include <regex>
#include <vector>

#include "Texts.h"

namespace telikon::cli {
namespace {

// One of CLI11's messages: the English it builds (values captured in order) and the catalogue's
// text of it, whose places take the captured values in the same order. The text is CLI11's own
// words, so English comes out exactly as CLI11 writes it. The more particular shapes come first.
struct Shape {
    const char* english;
    const char* text;
};

constexpr std::array kShapes{
    Shape{"The following argument was not expected: (.*)",
          TrNoop("The following argument was not expected: %s")},
    Shape{"The following arguments were not expected: (.*)",
          TrNoop("The following arguments were not expected: %s")},
    Shape{"A subcommand is required", TrNoop("A subcommand is required")},
    Shape{"Requires at least (\\d+) subcommands", TrNoop("Requires at least %s subcommands")},
    Shape{"(.*) is required", TrNoop("%s is required")},
    Shape{"Expected exactly (\\d+) arguments to (.*), got (\\d+)",
          TrNoop("Expected exactly %s arguments to %s, got %s")},
    Shape{"Expected at least (\\d+) arguments to (.*), got (\\d+)",
          TrNoop("Expected at least %s arguments to %s, got %s")},
    Shape{"(.*): At least (\\d+) required but received (\\d+)",
          TrNoop("%s: At least %s required but received %s")},
    Shape{"(.*): At Most (\\d+) required but received (\\d+)",
          TrNoop("%s: At Most %s required but received %s")},
    Shape{"(.*): (\\d+) required (.*) missing", TrNoop("%s: %s required %s missing")},
    Shape{"(.*) was given a disallowed flag override",
          TrNoop("%s was given a disallowed flag override")},
    Shape{"The value (.*) is not an allowed value for (.*)",
          TrNoop("The value %s is not an allowed value for %s")},
    Shape{"Could not convert: (.*) = (.*)", TrNoop("Could not convert: %s = %s")},
    Shape{"(.*): too many inputs for a flag", TrNoop("%s: too many inputs for a flag")},
    Shape{"(.*): Should be true/false or a number", TrNoop("%s: Should be true/false or a number")},
    Shape{"(.*): Value (.*) not in range (.*) to (.*)",
          TrNoop("%s: Value %s not in range %s to %s")},
    Shape{"(.*): Value (.*) could not be converted", TrNoop("%s: Value %s could not be converted")},
    Shape{"(.*): Failed parsing (.*) as a (.*)", TrNoop("%s: Failed parsing %s as a %s")},
    Shape{"(.*) requires (.*)", TrNoop("%s requires %s")},
    Shape{"(.*) excludes (.*)", TrNoop("%s excludes %s")},
};

}  // namespace

std::string ParseErrorText(const std::string& what) {
    for (const Shape& shape : kShapes) {
        const std::regex english(shape.english);
        std::smatch match;
        if (std::regex_match(what, match, english)) {
            std::vector<std::string> values(match.begin() + 1, match.end());
            return FormatText(Tr(shape.text), values);
        }
    }
    return what;
}

}  // namespace telikon::cli
