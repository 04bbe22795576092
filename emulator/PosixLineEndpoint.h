#pragma once

#include <string>

namespace telikon::emulator {

// The emulator's end of the serial line.
struct LineEndpoint {
    int fd = -1;       // read and written by the emulator, non-blocking
    int holdFd = -1;   // a pseudo-terminal's own slave side, held open and never read
    std::string path;  // what the console opens
};

// A new pseudo-terminal in raw mode at 1200 baud. Holding the slave side open keeps the line up
// while the console opens and closes its port between operations.
bool OpenPseudoTerminal(LineEndpoint& line, std::string& error);

// An existing serial device, configured raw, 1200 baud, 8N1, no flow control.
bool OpenSerialDevice(const std::string& path, LineEndpoint& line, std::string& error);

// A console killed while it had the port open leaves the terminal in exclusive mode, and every
// later open of the port would be refused. The console takes the advisory lock before it sets
// exclusive mode and clears the mode before it lets go of the lock, so exclusive mode with the
// lock free is such a leftover: this clears it. Only for a pseudo-terminal whose slave side the
// emulator holds.
void ReleaseLeftoverExclusiveMode(const LineEndpoint& line);

// Closes both descriptors: seen from the console the line hangs up.
void CloseLine(LineEndpoint& line);

}  // namespace telikon::emulator
