#pragma once

#include <string>

namespace telikon::bench {

struct FloorBenchSetup {
    std::string tool;      // the telikon program: each station is one, as on a floor
    std::string emulator;  // the module emulator program, one per port
    int unitsPerPort = 1;
    double oneUnitMinimumMs = 0;  // the protocol's least time for a send and its read-back
    // The bench, and so every station, emulator and the database it starts, at real-time
    // priority where allowed: the figures are then the floor's, not those of other work on the
    // machine. Off, they show the machine as it is.
    bool realtime = true;
    // A program that runs the Windows build of the tool (scripts/wine-telikon.sh): the floor's
    // stations are then that program, reaching the database over TCP with TLS, their ports COMn.
    // Empty: the stations are `tool`.
    std::string windowsTool;
};

// A floor of three stations of eight ports each on one PostgreSQL database of the bench's own
// (started as the tests start theirs), twenty-four emulators: the wall time of the whole batch
// beside the same units on one port of one station alone, and the database's statements per
// unit; then one station of eight ports on SQLite beside one port alone. The PostgreSQL part is
// skipped, saying so, where the server's programs are not installed. True when every target that
// was measured is met. With a Windows tool, only the PostgreSQL part, with Windows stations.
bool MeasureFloor(const FloorBenchSetup& setup);

}  // namespace telikon::bench
