#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Status.h"

struct sqlite3;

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
    std::string outcome;  // "programmed", a failure kind, or "interrupted"
    std::string message;
};

enum class JournalError {
    None,
    CannotOpen,  // not a journal, or the file cannot be created or read
    InUse,       // another station writes to it now
    Failed,      // a statement failed (a full disk, a damaged file)
};
using JournalStatus = Status<JournalError>;

// The station's journal: an SQLite file with one table `attempts`, one row per attempt, each
// committed as it ends (write-ahead log), so a crash or a pulled plug loses at most the attempts
// under way. Safe to use from several threads.
class Journal {
  public:
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Opens or creates the journal for a station, which holds it alone until it ends: a second
    // station on the same file is refused (InUse).
    static JournalStatus OpenForStation(const std::filesystem::path& path,
                                        std::unique_ptr<Journal>& journal);
    // Opens an existing journal to read it, also while a station writes to it.
    static JournalStatus OpenForReading(const std::filesystem::path& path,
                                        std::unique_ptr<Journal>& journal);

    JournalStatus Record(const Attempt& attempt);
    // Every attempt in the order they were recorded.
    JournalStatus ReadAll(std::vector<Attempt>& attempts);
    // The units with an attempt that ended "programmed".
    JournalStatus ProgrammedUnits(std::set<std::string>& units);

  private:
    Journal(sqlite3* db, int lockFd) : db_(db), lockFd_(lockFd) {}
    JournalStatus Failure(const std::string& what);

    sqlite3* db_;
    int lockFd_;
    std::mutex mutex_;
};

// The current time as the journal writes it: "2026-12-12T21:39:57Z".
std::string UtcNow();

}  // namespace telikon::station
