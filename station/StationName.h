#pragma once

#include <string>

namespace telikon::station {

// The name a station records with its attempts when it is given none: the machine's host name and
// the process id, so that two stations on one machine differ. One file per operating system.
std::string DefaultStationName();

}  // namespace telikon::station
