#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Clock.h"
#include "ConfigImage.h"
#include "Journal.h"
#include "PortDescription.h"
#include "PortName.h"
#include "PortState.h"
#include "SerialPort.h"
#include "StationWork.h"
#include "UnitQueue.h"
#include "UnitsTable.h"

namespace telikon::station {

struct StationSetup {
    ConfigImage templateImage{};
    std::vector<UnitRow> units;
    std::vector<PortName> ports;
    // Where units come from and attempts go: a floor shared with other stations, or, when none
    // is given, the station's own queue over `journal`.
    StationWork* work = nullptr;
    Journal* journal = nullptr;
    StationDisplay* display = nullptr;
    // Ports and time; the system's own unless a test gives others.
    SerialPortFactory portFactory;
    Clock* clock = nullptr;
    // The lasting name and adapter of a device, where the system knows them.
    std::function<std::optional<PortDescription>(const std::string& device)> describe;
    // How often Ctrl-C was pressed: 1 stops taking units, 2 interrupts the modules under way.
    const std::atomic<int>* interrupts = nullptr;
    int maxFailures = 3;
};

struct StationSummary {
    UnitQueue::Counts counts;
    bool interrupted = false;
    std::string journalError;  // the first record that could not be written; empty when all were
};

// Runs one loop per port, all at once, until every unit is programmed or has failed for good,
// or the operator stops it. Each loop: wait for a module to answer; take the next unit; send the
// template with the unit's fields; after the restart read the module back and compare every
// byte both covered; record the attempt; wait until the module is taken off.
StationSummary RunStation(const StationSetup& setup);

// The image checksum of ImageAsSent(image), as "1A2B".
std::string SentChecksum(ConfigImage image);

}  // namespace telikon::station
