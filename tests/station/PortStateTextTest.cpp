// The port states as the terminal prints them, which scripts read: each text exactly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PortState.h"

namespace telikon::station {
namespace {

using enum PortPhase;

// Each PortState is built with designated initializers, and every field not named keeps its
// default.
TEST(PortStateText, SaysEachStateAsTheTerminalPrintsIt) {
    // The same reason is reused so that the text inside the parentheses is checked exactly.
    const std::string reason = "server closed the connection";
    struct Case {
        PortState state;
        std::string text;
    };
    // Optional parts appear only when set. A zero attemptsKept drops the count, and 1 reads "1
    // attempt" in the singular. blockAttempt 1 drops ", attempt N". onlyKept adds "(kept until it
    // is recorded)" after the rest.
    const std::vector<Case> cases{
        {{.phase = WaitingForModule}, "waiting for a module"},
        {{.phase = PortNotOpened, .message = "Permission denied"},
         "cannot open the port: Permission denied"},
        {{.phase = NoUnitWaiting}, "module ready, no unit waiting"},
        {{.phase = JournalUnreachable, .message = reason},
         "module ready, the journal cannot be reached (" + reason + "), trying again"},
        {{.phase = JournalUnreachable, .message = reason, .attemptsKept = 1},
         "module ready, the journal cannot be reached (" + reason +
             "), 1 attempt kept, trying again"},
        {{.phase = RecordingKept, .attemptsKept = 2}, "module ready, recording 2 attempts kept"},
        {{.phase = Connecting, .unit = "A-07"}, "A-07: connecting"},
        {{.phase = WritingBlock, .unit = "A-07", .block = 2, .blockAttempt = 1}, "A-07: block 2"},
        {{.phase = WritingBlock, .unit = "A-07", .block = 2, .blockAttempt = 3},
         "A-07: block 2, attempt 3"},
        {{.phase = Restarting, .unit = "A-07"}, "A-07: restarting"},
        {{.phase = Verifying, .unit = "A-07"}, "A-07: verifying"},
        {{.phase = Done, .unit = "A-07"}, "A-07: done"},
        {{.phase = Done, .unit = "A-07", .onlyKept = true},
         "A-07: done (kept until it is recorded)"},
        {{.phase = Failed, .unit = "A-07", .message = "Błąd weryfikacji 2"},
         "A-07: failed: Błąd weryfikacji 2"},
        {{.phase = Failed, .unit = "A-07", .message = "Brak połączenia.", .onlyKept = true},
         "A-07: failed: Brak połączenia. (kept until it is recorded)"},
        {{.phase = Interrupted, .unit = "A-07"}, "A-07: interrupted"},
        {{.phase = Stopped}, "stopped"},
        {{.phase = Finished}, "finished"},
    };
    // EXPECT_EQ prints both texts on a mismatch, so the case needs no trace of its own.
    for (const Case& c : cases) {
        EXPECT_EQ(PortStateText(c.state), c.text);
    }
}

}  // namespace
}  // namespace telikon::station
