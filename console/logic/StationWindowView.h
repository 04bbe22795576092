#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PortDescription.h"
#include "StationWork.h"

namespace telikon {

// Where the station window stands; the window enables its controls by it (see the logic's
// Can* queries) and nothing else.
enum class StationMode {
    Setup,      // the job is being prepared or checked; Start when the checks pass
    Starting,   // the journal is being opened or the floor joined, off the window's thread
    Running,    // the ports program units
    Finishing,  // "Finish the current ones" or "Interrupt": the modules in hand are being ended
    Ended,      // the run is over; its tiles and tallies stay until the next start
};

// No run goes in `mode` (Setup or Ended): the job may be set up, and the window may close.
constexpr bool SettingUp(StationMode mode) {
    return mode == StationMode::Setup || mode == StationMode::Ended;
}

// The verdict of a tile, told by its words and mark as well as its colour.
enum class TileVerdict {
    Waiting,     // neutral: no module, or a module waiting for a unit
    Working,     // blue: a unit is being programmed
    Programmed,  // green, "✓ A-07", until the module is taken off
    Failed,  // red, "✗ A-07: Błąd weryfikacji 2" (the log's reason), until the module is taken off
};

// One port's tile while the station runs.
struct StationTile {
    std::string slot;    // "Slot 1", "A1": the tile's accessible name
    std::string device;  // "/dev/ttyUSB0", "COM3"
    std::string unit;    // the unit in hand, or the one the verdict is about
    std::string phase;   // "Block 2 of 3", "Verifying", "Waiting for a module", ...
    int progress = 0;    // 0..100 through one unit's send and read-back
    TileVerdict verdict = TileVerdict::Waiting;
    std::string verdictText;  // "✓ A-07", "✗ A-07: Błąd weryfikacji 2", "Waiting"
    // The tile's state in words for a screen reader: its accessible description.
    std::string description;

    bool operator==(const StationTile&) const = default;
};

// The counts across the top of the running window.
struct StationTallies {
    std::size_t programmed = 0;  // in this batch, this run and before it
    std::size_t failed = 0;      // failed for good
    std::size_t left = 0;        // neither programmed nor failed for good
    std::size_t inHand = 0;      // under way on a port now
    std::string rate;            // "124 units/h", or "–" before the first unit of this run
    std::string elapsed;         // "1:02:03" since Start
    std::string expectedEnd;     // "14:35", or "–" while it cannot be told

    bool operator==(const StationTallies&) const = default;
};

// One row of the setup's port list: a detected port, or one the job names that is not there.
struct StationPortRow {
    std::string port;         // as the job keeps it: "COM3", "/dev/ttyUSB0", a by-id link
    std::string description;  // what the system knows of it, as the console's port tool tips
    bool present = true;      // false: the job names it but the system has no such port
    bool chosen = false;
    std::string slotLabel;

    bool operator==(const StationPortRow&) const = default;
};

// The setup as the window shows it.
struct StationSetupView {
    std::string jobFile;  // empty for a job not saved yet
    std::string templateFile;
    std::string unitsFile;
    std::string encoding;   // "UTF-8", "Windows-1250", or empty before a table is read
    std::string unitCount;  // "1200 modules", or empty
    std::string journal;
    std::string stationName;
    std::vector<StationPortRow> ports;
    // What stops a start, one line each: the table's own problems by line, a changed template or
    // table, a missing port, a missing choice.
    std::vector<std::string> problems;

    bool operator==(const StationSetupView&) const = default;
};

enum class StationFileDialog { OpenJob, SaveJob, Template, Table, Journal };
enum class StationSound { Programmed, Failed };

// What the station window logic asks of a window that shows it. Every call comes on the
// window's own thread; texts are UTF-8.
class StationWindowView {
  public:
    virtual ~StationWindowView() = default;

    virtual void ShowSetup(const StationSetupView& setup) = 0;
    // The run's tiles: as many as it has ports (1..16), laid out in a grid; each again whenever
    // it changes.
    virtual void ShowTileCount(std::size_t count) = 0;
    virtual void ShowTile(std::size_t index, const StationTile& tile) = 0;
    virtual void ShowTallies(const StationTallies& tallies) = 0;
    // The other stations at work on a shared journal; none on a station's own journal.
    virtual void ShowOtherStations(const std::vector<station::StationAtWork>& stations) = 0;
    // The controls follow the mode (the logic's Can* say which may be used).
    virtual void ShowMode(StationMode mode) = 0;

    // A modal OK box with the exclamation icon.
    virtual void ShowMessage(std::string_view text) = 0;
    // A modal Yes/No box; true for Yes.
    virtual bool Confirm(std::string_view question) = 0;
    // The password of a shared journal's role, asked in a small modal box titled "Journal
    // password" under `prompt` (which names the role and server, and after a wrong one the
    // server's line), its edit showing no character typed: the password, or nothing for Cancel.
    virtual std::optional<std::string> AskPassword(std::string_view prompt) = 0;
    // The open or save dialog of that kind: the chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> AskFileName(StationFileDialog kind) = 0;
    // Never waits for the sound to end.
    virtual void PlaySound(StationSound sound) = 0;
    // The machine's serial ports, listed afresh.
    virtual std::vector<PortDescription> RefreshedPorts() = 0;
    // The window closes.
    virtual void Close() = 0;

    // The line at the window's foot about the batch's report: being written, written where, or
    // empty.
    virtual void ShowReportStatus(std::string_view text) = 0;
    // The page at `path` opened in the system's browser, not waited for; false when it could
    // not be.
    virtual bool OpenDocument(const std::string& path) = 0;
};

}  // namespace telikon
