/*
 * Names the station "host-pid" from the host name and process id, or "station-pid" when no host
 * name can be read.
 */
#include <limits.h>
#include <unistd.h>

#include "StationName.h"

namespace telikon::station {

std::string DefaultStationName() {
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') {
        return "station-" + std::to_string(::getpid());
    }
    return std::string(host) + "-" + std::to_string(::getpid());
}

}  // namespace telikon::station
