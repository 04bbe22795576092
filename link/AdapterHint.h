#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OperationResult.h"
#include "PortDescription.h"
#include "PortName.h"

namespace telikon {

struct PortAssignments;

// Where the hint is shown; each says in its own way how a port gets its number.
enum class HintAudience {
    Window,  // the menu Port COM
    Tool,    // telikon ports assign, or the -p option
};

// True after the failures where the module may well sit on another port: the port did not open,
// or nothing answered on it.
bool AnotherPortMayBeRight(OperationFailure failure);

// One log line (ending "\r\n") pointing at a USB adapter that is plugged in but is not the port
// `tried`, or nothing when there is none; the first such adapter of `ports` is named. The window
// says "Wykryto adapter /dev/ttyUSB0 (FTDI FT232R USB UART, A10K1234): przypisz go w menu Port
// COM."; the tool names the command that assigns it, or the COM number that opens it already
// (on Windows, which assigns no numbers, the adapter's own device name past COM9).
std::optional<std::string> AdapterHint(const PortName& tried,
                                       const std::vector<PortDescription>& ports,
                                       const PortAssignments& assignments, HintAudience audience);

}  // namespace telikon
