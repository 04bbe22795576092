#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ConfigImage.h"
#include "Status.h"
#include "UnitOutcome.h"
#include "UnitsTable.h"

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
    // The station that made the attempt, in journals that several stations share; empty in a
    // journal one station keeps to itself.
    std::string station;
    // The image as sent (see ImageAsSent); none in attempts recorded before journals kept it.
    std::optional<ConfigImage> image;
};

enum class JournalError {
    None,
    CannotOpen,  // not a journal, or it cannot be created or read
    InUse,       // another station writes to it now
    Failed,      // a statement failed (a full disk, a damaged file, a lost server)
    // The server wanted a password it was not given, or refused the one given: the one refusal
    // an operator can mend by typing something.
    PasswordRefused,
};
using JournalStatus = Status<JournalError>;

// The station's record of every attempt. Each attempt is kept as it ends, so a crash or a pulled
// plug loses at most the attempts under way. Implementations are safe to use from several
// threads.
class Journal {
  public:
    virtual ~Journal() = default;

    virtual JournalStatus Record(const Attempt& attempt) = 0;
    // Every attempt in the order they were recorded, one at a time and without its image (the
    // bulk of a row, which no listing shows); `visit` returns false to stop early.
    virtual JournalStatus ForEachAttempt(const std::function<bool(const Attempt&)>& visit) = 0;
    // Each unit with an attempt that ended Programmed, once, in ascending byte order.
    virtual JournalStatus ProgrammedUnits(const std::function<void(const std::string&)>& visit) = 0;
    // The last attempt at `unit` that ended Programmed, with its image where it was kept; nothing
    // when the unit was never programmed.
    virtual JournalStatus LastProgrammed(const std::string& unit,
                                         std::optional<Attempt>& attempt) = 0;
};

// The units of `rows` that the journal holds as programmed: those a resuming station skips. Only
// the table's units are kept, however many others the journal has seen.
JournalStatus ProgrammedAmong(Journal& journal, const std::vector<UnitRow>& rows,
                              std::set<std::string>& programmed);

// The units of `rows` that the journal holds as failed (an attempt that ended neither Programmed
// nor Interrupted) and never as programmed: those a retry of the failed units queues. Read in one
// pass over the attempts, keeping only the table's units.
JournalStatus FailedAmong(Journal& journal, const std::vector<UnitRow>& rows,
                          std::set<std::string>& failed);

}  // namespace telikon::station
