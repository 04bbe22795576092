#include <windows.h>

#include "StationName.h"

namespace telikon::station {

// Gives "host-pid", or "station-pid" when the computer name cannot be read.
std::string DefaultStationName() {
    char host[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof host;
    const std::string pid = std::to_string(GetCurrentProcessId());
    // On success `size` holds the name's length without its terminator.
    if (!GetComputerNameA(host, &size) || size == 0) {
        return "station-" + pid;
    }
    return std::string(host, size) + "-" + pid;
}

}  // namespace telikon::station
