#include "StationRun.h"

#include <utility>

namespace telikon {

using station::PortPhase;
using station::PortState;

// What the station's port loops report, queued for the window. The loops call it at once.
class StationRun::Display final : public station::StationDisplay {
  public:
    explicit Display(StationRun& run) : run_(run) {}

    void Show(std::size_t port, const PortState& state) override {
        std::lock_guard lock(run_.mutex_);
        PortReport& report = run_.pendingPorts_[port];
        report.index = port;
        switch (state.phase) {
            case PortPhase::Done:
            case PortPhase::Failed:
                run_.pending_.sounds.push_back(state.phase == PortPhase::Done
                                                   ? StationSound::Programmed
                                                   : StationSound::Failed);
                [[fallthrough]];
            case PortPhase::Interrupted:
                report.ended = state;
                report.last.reset();
                break;
            case PortPhase::WaitingForModule:
                // The module is off: its verdict is gone from the tile.
                report.ended.reset();
                report.last = state;
                break;
            default:
                report.last = state;
                break;
        }
        run_.WakeLocked();
    }

    void Tally(const station::UnitQueue::Counts& counts) override {
        std::lock_guard lock(run_.mutex_);
        run_.pending_.counts = counts;
        run_.WakeLocked();
    }

  private:
    StationRun& run_;
};

StationRun::StationRun(station::StationJob job, Options options) : options_(std::move(options)) {
    thread_ = std::thread([this, job = std::move(job)] { Run(job); });
}

StationRun::~StationRun() {
    Interrupt(2);
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

void StationRun::Interrupt(int level) {
    int now = interrupts_.load();
    while (now < level && !interrupts_.compare_exchange_weak(now, level)) {
    }
}

std::vector<station::StationAtWork> StationRun::OtherStations() {
    std::lock_guard lock(mutex_);
    return work_ != nullptr ? work_->OtherStations() : std::vector<station::StationAtWork>{};
}

void StationRun::Run(const station::StationJob& job) {
    station::JobCheck check = station::CheckStationJob(job, /*openJournal=*/true, &interrupts_);
    if (!check.CanStart()) {
        // A journal opened for a job whose template changed is let go before anyone hears of it.
        check.plan.ready.reset();
        std::lock_guard lock(mutex_);
        pending_.refused = std::move(check);
        pending_.ended = true;
        WakeLocked();
        return;
    }
    Display display(*this);
    station::StationSetup setup = check.plan.ready->Setup();
    setup.display = &display;
    setup.portFactory = options_.portFactory;
    setup.clock = options_.clock != nullptr ? options_.clock : &SystemClock();
    setup.describe = options_.describe;
    setup.interrupts = &interrupts_;
    {
        std::vector<std::string> labels;
        for (const PortName& port : setup.ports) {
            labels.push_back(port.label);
        }
        std::lock_guard lock(mutex_);
        pending_.started = std::move(labels);
        work_ = setup.work;
        WakeLocked();
    }
    station::StationSummary summary = station::RunStation(setup);
    {
        std::lock_guard lock(mutex_);
        work_ = nullptr;
    }
    // The journal is closed and a floor left before the window hears the end.
    check.plan.ready.reset();
    std::lock_guard lock(mutex_);
    pending_.summary = std::move(summary);
    pending_.ended = true;
    WakeLocked();
}

void StationRun::WakeLocked() {
    // Under the lock: the destructor cannot slip in between the check and the wake.
    if (!woken_ && !abandoned_) {
        woken_ = true;
        options_.wake();
    }
}

StationRun::Report StationRun::Drain() {
    Report report;
    {
        std::lock_guard lock(mutex_);
        report = std::exchange(pending_, Report{});
        for (auto& [index, port] : pendingPorts_) {
            report.ports.push_back(std::move(port));
        }
        pendingPorts_.clear();
        woken_ = false;  // what comes from now on wakes the window again
    }
    if (report.ended && thread_.joinable()) {
        thread_.join();  // returns at once: the run has nothing left to do
    }
    return report;
}

}  // namespace telikon
