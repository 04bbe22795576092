#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TerminalEvents.h"

namespace telikon::cli {
namespace {

// A module's version reply goes to the user's terminal: nothing in it may act as a control.
TEST(TerminalEvents, ControlCharactersFromTheLineAreShownNotObeyed) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"TELIKv1.0\r\n", "TELIKv1.0\n"},
        {"TELIKv\x1b[2J\r\n", "TELIKv\\x1B[2J\n"},              // escape sequence
        {"TELIKv\x07\x08\x7f\r\n", "TELIKv\\x07\\x08\\x7F\n"},  // bell, backspace, delete
        {"TELIKv\rX\r\n", "TELIKv\\x0DX\n"},  // a lone CR would overwrite the line
        {"TELIKv\xc2\x9b"
         "2J\r\n",
         "TELIKv\\x9B2J\n"},  // C1 control (CSI) in UTF-8
        {"Wersja modułu : TELIKvł\r\n", "Wersja modułu : TELIKvł\n"},
    };
    for (const auto& [logged, shown] : cases) {
        std::ostringstream out;
        std::ostringstream err;
        {
            TerminalEvents events(out, err, /*outIsTerminal=*/false, /*showBar=*/false);
            events.LogText(logged);
        }
        EXPECT_EQ(out.str(), shown) << logged;
        EXPECT_TRUE(err.str().empty());
    }
}

}  // namespace
}  // namespace telikon::cli
