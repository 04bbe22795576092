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

// What a run needs. PlanStation (StationPlan.h) makes the template, the ports and the work from
// what the operator chose; the front end gives the rest.
struct StationSetup {
    ConfigImage templateImage{};
    std::vector<PortName> ports;
    // Where units come from and attempts go: the station's own queue and journal (LocalWork), or
    // a floor shared with other stations.
    StationWork* work = nullptr;
    StationDisplay* display = nullptr;
    // Ports and time; the system's own unless a test gives others.
    SerialPortFactory portFactory;
    Clock* clock = nullptr;
    // The lasting name and adapter of a device, where the system knows them.
    std::function<std::optional<PortDescription>(const std::string& device)> describe;
    // How often Ctrl-C was pressed: 1 stops taking units, 2 interrupts the modules under way.
    const std::atomic<int>* interrupts = nullptr;
};

struct StationSummary {
    UnitQueue::Counts counts;
    bool interrupted = false;
    JournalStatus recorded;  // the first record that could not be written; ok when all were
};

// Runs one loop per port, all at once, until every unit is programmed or has failed for good,
// or the operator stops it. Each loop: wait for a module to answer; take the next unit; send the
// template with the unit's fields; after the restart read the module back and compare every
// byte both covered; record the attempt; wait until the module is taken off.
StationSummary RunStation(const StationSetup& setup);

// The image checksum of ImageAsSent(image), as "1A2B".
std::string SentChecksum(ConfigImage image);

}  // namespace telikon::station
