#pragma once

#include "AtomicFile.h"
#include "ConfigImage.h"
#include "OperationEvents.h"
#include "OperationResult.h"
#include "PortName.h"
#include "SerialLink.h"

namespace telikon {

// The three module operations. Each opens the port, makes sure a module answers, does its work
// and closes the port on every exit; it reports through `events` as it goes and returns what it
// ended with.
//
// They run synchronously on the calling thread (seconds to tens of seconds on a real line) and
// wait in `events.Alert` while a message is up. Progress is counted in bytes on the line (frames
// sent and replies awaited), reported after each step.

// Writes the three blocks with read-back verification, then restarts the module.
// Clears image bytes 4 and 5 once connected, whatever the outcome.
OperationResult SendConfiguration(SerialLink& link, ConfigImage& image, const PortName& port,
                                  OperationEvents& events);

// The same send over `link` left open on `port`, whose module has just given `answered` to a
// version request (the station's presence probe): that answer stands for the connection, so the
// module is not asked again, and the log reads as a plain send's. When the link is not open or
// the answer is not a module's, connects as the plain send does.
OperationResult SendConfiguration(SerialLink& link, ConfigImage& image, const PortName& port,
                                  const VersionReply& answered, OperationEvents& events);

struct ModuleRead {
    OperationResult result;
    // `base` with the three read ranges replaced by the module's bytes; only when the result is
    // a success, otherwise `base` as it was: a failed read never mixes two configurations.
    ConfigImage image{};
};

// Reads the three blocks on top of `base`.
ModuleRead ReadConfiguration(SerialLink& link, const ConfigImage& base, const PortName& port,
                             OperationEvents& events);

// Logs the module's identification and version reply (in the result's `moduleReply` too).
OperationResult QueryModuleVersion(SerialLink& link, const PortName& port, OperationEvents& events);

// Writes image bytes 0..511 as they are to "eeprom.bin" in the current folder (atomically, never
// through an existing link or temporary name). When that fails the log says so in one line.
WriteStatus WriteEepromDump(const ConfigImage& image, OperationEvents& events);

}  // namespace telikon
