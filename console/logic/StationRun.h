#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Clock.h"
#include "PortDescription.h"
#include "PortState.h"
#include "SerialPort.h"
#include "Station.h"
#include "StationJob.h"
#include "StationWindowView.h"
#include "StationWork.h"

namespace telikon {

// One run of a job on a thread of its own: the plan (which opens the journal or joins a floor
// over the network) and then the station's port loops, none of it on the window's thread. What
// the run reports is queued; the run calls `wake` (on its own threads, so it must only ask the
// window's thread to come back) and the window drains the queue there.
class StationRun {
  public:
    struct Options {
        std::function<void()> wake;
        SerialPortFactory portFactory;  // the system's ports when empty
        Clock* clock = nullptr;         // the system's clock when null
        std::function<std::optional<PortDescription>(const std::string& device)> describe;
    };

    // What one port reported since the last drain. A state reported many times needs only its
    // last shown, but an attempt's end must not be lost behind the port's stop: `ended` is the
    // last Done, Failed or Interrupted not yet followed by waiting for a module, `last` what came
    // after it.
    struct PortReport {
        std::size_t index = 0;
        std::optional<station::PortState> ended;
        std::optional<station::PortState> last;
    };

    // Everything queued since the last drain.
    struct Report {
        // The plan went through: each port's label, in the station's order.
        std::optional<std::vector<std::string>> started;
        // The plan did not: its check, with no station left open.
        std::optional<station::JobCheck> refused;
        std::vector<PortReport> ports;  // by port index
        // One for each attempt that ended programmed or failed, in order.
        std::vector<StationSound> sounds;
        std::optional<station::UnitQueue::Counts> counts;  // the latest
        // The run is over; when the station ran, how it ended.
        bool ended = false;
        std::optional<station::StationSummary> summary;
    };

    StationRun(station::StationJob job, Options options);
    // Cuts the run off (as "Przerwij" does) and waits for it; nothing more is woken for.
    ~StationRun();

    StationRun(const StationRun&) = delete;
    StationRun& operator=(const StationRun&) = delete;

    // 1: no new unit is taken, the modules in hand are finished; 2: the attempts under way are
    // cut off and recorded as interrupted. The counter never goes back.
    void Interrupt(int level);
    int Interrupts() const { return interrupts_.load(); }

    // The other stations on a shared journal, as the running work last counted them; none
    // before the station runs or after it ended.
    std::vector<station::StationAtWork> OtherStations();

    // On the window's thread after a wake.
    Report Drain();

  private:
    class Display;

    void Run(const station::StationJob& job);
    // Under mutex_: asks the window's thread to come back unless a drain is already coming.
    void WakeLocked();

    Options options_;
    std::atomic<int> interrupts_{0};

    std::mutex mutex_;
    Report pending_;
    std::map<std::size_t, PortReport> pendingPorts_;
    bool woken_ = false;
    bool abandoned_ = false;
    station::StationWork* work_ = nullptr;  // while the station runs

    std::thread thread_;  // last: it starts once everything it uses is there
};

}  // namespace telikon
