// One port of the station against a fake module, in simulated time: what the station tests on
// fakes share.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "FakeClock.h"
#include "FakeModule.h"
#include "FakeSerialLine.h"
#include "LocalWork.h"
#include "MemoryJournal.h"
#include "RetryRule.h"
#include "Station.h"
#include "UnitsTable.h"

namespace telikon::station {

// Every state the station reports, in order.
class RecordingDisplay final : public StationDisplay {
  public:
    void Show(std::size_t, const PortState& state) override {
        std::lock_guard lock(mutex_);
        states.push_back(state);
    }
    void Tally(const UnitQueue::Counts&) override {}

    std::vector<PortState> states;

  private:
    std::mutex mutex_;
};

// A station of one port, "COM1", with a module on it and the units of `table`.
struct OnePortStation {
    explicit OnePortStation(const std::string& table) {
        units = ReadUnitsTable(table, setup.templateImage).rows;
        setup.ports = {PortName{"COM1", "/dev/fake"}};
        setup.display = &display;
        setup.portFactory = line.Factory();
        setup.clock = &clock;
    }

    // Runs the station over its own queue and `journal`, unless a test gave it other work.
    StationSummary Run() {
        std::optional<LocalWork> local;
        if (setup.work == nullptr) {
            JournalStatus read;
            local.emplace(units, journal, maxFailures, read);
            setup.work = &*local;
        }
        const StationSummary summary = RunStation(setup);
        if (local) {
            setup.work = nullptr;
        }
        return summary;
    }

    std::vector<UnitRow> units;
    int maxFailures = kFailuresBeforeGivingUp;

    testing::FakeClock clock;
    testing::FakeSerialLine line{clock};
    testing::FakeModule module{line};
    MemoryJournal journal;
    RecordingDisplay display;
    StationSetup setup;
};

}  // namespace telikon::station
