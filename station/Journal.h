#pragma once

#include <functional>
#include <set>
#include <string>

#include "Status.h"
#include "UnitOutcome.h"

namespace telikon::station {

// One attempt at programming one unit on one port, as the journal keeps it.
struct Attempt {
    std::string unit;
    std::string port;           // as the user named it: "COM1" or a device path
    std::string device;         // what was opened
    std::string byId;           // the port's lasting name, where there is one
    std::string adapterSerial;  // the USB adapter's serial number, where known
    std::string version;        // the module's version reply
    std::string checksum;       // of the image as sent, four upper-case hex digits
    std::string startedAt;      // UTC, ISO 8601 with a trailing Z
    std::string finishedAt;
    UnitOutcome outcome = UnitOutcome::Interrupted;
    std::string message;
};

enum class JournalError {
    None,
    CannotOpen,  // not a journal, or it cannot be created or read
    InUse,       // another station writes to it now
    Failed,      // a statement failed (a full disk, a damaged file, a lost server)
};
using JournalStatus = Status<JournalError>;

// The station's record of every attempt. Each attempt is kept as it ends, so a crash or a pulled
// plug loses at most the attempts under way. Implementations are safe to use from several
// threads.
class Journal {
  public:
    virtual ~Journal() = default;

    virtual JournalStatus Record(const Attempt& attempt) = 0;
    // Every attempt in the order they were recorded, one at a time; `visit` returns false to
    // stop early.
    virtual JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) = 0;
    // The units with an attempt that ended Programmed.
    virtual JournalStatus ProgrammedUnits(std::set<std::string>& units) = 0;
};

}  // namespace telikon::station
