#pragma once

#include <string_view>

#include "ConfigImage.h"
#include "ConsoleLog.h"
#include "MessageBoxSink.h"
#include "PortName.h"
#include "ProgressSink.h"

namespace telikon {

class SerialLink;

// Where a module operation reports to. `progress` may be null.
struct OperationUi {
    ConsoleLog& log;
    MessageBoxSink& messages;
    ProgressSink* progress = nullptr;
};

// The three module operations. Each opens the port, makes sure a module answers, does its work
// and closes the port on every exit. They return true when the operation completed.
//
// They run synchronously on the calling thread (seconds to tens of seconds on a real line) and
// block in `ui.messages` while a box is up. Progress is counted in bytes on the line (frames
// sent and replies awaited), reported after each step.

// Writes the three blocks with read-back verification, then restarts the module.
// Clears image bytes 4 and 5 once connected, whatever the outcome.
bool SendConfiguration(SerialLink& link, ConfigImage& image, const PortName& port, OperationUi ui);

// Reads the three blocks; the image changes only when all three were read. With "/eeprom" in
// `commandLine` a complete read also writes image bytes 0..511 to "eeprom.bin" in the current
// folder (through a temporary file renamed into place). A dump that cannot be written is logged
// in one line and does not make the read fail: the image has been read all the same.
bool ReadConfiguration(SerialLink& link, ConfigImage& image, const PortName& port, OperationUi ui,
                       std::string_view commandLine);

// Logs the module's identification and version reply.
bool QueryModuleVersion(SerialLink& link, const PortName& port, OperationUi ui);

}  // namespace telikon
