#include "ParseErrorText.h"

#include <array>
#include <regex>
#include <string_view>
#include <vector>

#include "Texts.h"

namespace telikon::cli {
namespace {

// CLI11's messages in its own English words, each value a place: the English comes out exactly as
// CLI11 wrote it, and a message is recognised by its text with any words in the places. The more
// particular ones come first.
constexpr std::array kMessages{
    TrNoop("The following argument was not expected: %s"),
    TrNoop("The following arguments were not expected: %s"),
    TrNoop("A subcommand is required"),
    TrNoop("Requires at least %s subcommands"),
    TrNoop("%s is required"),
    TrNoop("Expected exactly %s arguments to %s, got %s"),
    TrNoop("Expected at least %s arguments to %s, got %s"),
    TrNoop("%s: At least %s required but received %s"),
    TrNoop("%s: At Most %s required but received %s"),
    TrNoop("%s: %s required %s missing"),
    TrNoop("%s was given a disallowed flag override"),
    TrNoop("The value %s is not an allowed value for %s"),
    TrNoop("Could not convert: %s = %s"),
    TrNoop("%s: too many inputs for a flag"),
    TrNoop("%s: Should be true/false or a number"),
    TrNoop("%s: Value %s not in range %s to %s"),
    TrNoop("%s: Value %s could not be converted"),
    TrNoop("%s: Failed parsing %s as a %s"),
    TrNoop("%s requires %s"),
    TrNoop("%s excludes %s"),
};

// The message's text as a regular expression that captures what stands in its places.
std::regex ShapeOf(std::string_view message) {
    std::string pattern;
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message.substr(i, 2) == "%s") {
            pattern += "(.*)";
            ++i;
        } else {
            if (std::string_view(".^$|()[]{}*+?\\").find(message[i]) != std::string_view::npos) {
                pattern += '\\';
            }
            pattern += message[i];
        }
    }
    return std::regex(pattern);
}

}  // namespace

std::string ParseErrorText(const std::string& what) {
    for (const char* message : kMessages) {
        std::smatch match;
        if (std::regex_match(what, match, ShapeOf(message))) {
            return FormatText(Tr(message), {match.begin() + 1, match.end()});
        }
    }
    return what;
}

}  // namespace telikon::cli
