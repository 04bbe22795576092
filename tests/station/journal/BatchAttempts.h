#pragma once

// A batch of known attempts in the journal's words, for the tests of what is read from a journal
// (the batch's figures) and of what is made of them (its report).

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Journal.h"
#include "UnitOutcome.h"

namespace telikon::station::test {

// The ports the batch used, as the journal names them: station, port, lasting name, adapter.
inline Attempt OnPort(std::string_view port) {
    Attempt a;
    a.station = port.substr(0, 1);
    a.port = a.device = port == "B1" ? "COM1" : "COM" + std::string(port.substr(1));
    if (port != "A2") {  // A2 has no lasting name: it is known by what it was called
        a.byId = "usb-FTDI_" + std::string(port);
        a.adapterSerial = port;
    }
    return a;
}

// Two stations, three ports, every kind of failure: u1 programmed twice, u2 and u5 given up after
// three failures, u3 interrupted and then programmed, u6 one failure short of given up. One row
// an attempt: unit, port, start and finish on 2026-12-01, outcome, checksum.
inline constexpr std::string_view kBatch = R"(
u1 A1 10:00:00 10:00:22 programmed            1A2B
u2 A2 10:01:00 10:01:05 no-connection         1A2B
u2 A2 10:02:00 10:02:05 verification          1A2B
u2 B1 10:03:00 10:03:05 block-read            1A2B
u3 B1 10:10:00 10:10:03 interrupted           1A2B
u3 B1 11:05:00 11:05:21 programmed            1A2B
u1 A1 11:30:00 11:30:31 programmed            3C4D
u4 A2 12:00:00 12:00:04 write-error           1A2B
u4 A2 12:01:00 12:01:24 programmed            1A2B
u5 B1 12:02:00 12:02:01 port-not-opened       1A2B
u5 B1 12:03:00 12:03:30 restart-not-delivered 1A2B
u5 B1 12:04:00 12:04:30 read-back-differs     1A2B
u6 B1 12:05:00 12:05:30 read-back-differs     1A2B
u6 B1 12:06:00 12:06:02 no-connection         1A2B
)";

inline std::vector<Attempt> Batch() {
    std::vector<Attempt> attempts;
    std::istringstream rows{std::string(kBatch)};
    std::string unit, port, start, end, outcome, checksum;
    while (rows >> unit >> port >> start >> end >> outcome >> checksum) {
        Attempt a = OnPort(port);
        a.unit = unit;
        a.startedAt = "2026-12-01T" + start + "Z";
        a.finishedAt = "2026-12-01T" + end + "Z";
        a.outcome = ParseUnitOutcome(outcome).value();
        a.checksum = checksum;
        attempts.push_back(a);
    }
    return attempts;
}

}  // namespace telikon::station::test
