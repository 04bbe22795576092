#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OperationEvents.h"

namespace telikon::testing {

// Stands in for the window or the terminal: keeps the log since it last began, every alert,
// every progress report and step, and one journal of everything in the order it came.
class RecordingEvents final : public OperationEvents {
  public:
    void LogStarted(LogStart how) override {
        log.clear();
        journal.push_back(how == LogStart::Cleared ? "[log cleared]" : "[log replaces]");
    }
    void LogText(std::string_view text) override {
        log += text;
        journal.push_back("log: " + std::string(text));
    }
    void Alert(std::string_view text) override {
        alerts.emplace_back(text);
        journal.push_back("alert: " + std::string(text));
    }
    void Progress(int done, int total) override { progress.emplace_back(done, total); }
    // Steps are kept apart from the journal, which tells the texts' order.
    void Step(const OperationStep& step) override { steps.push_back(step); }

    std::string log;
    std::vector<std::string> alerts;
    std::vector<std::string> journal;
    std::vector<std::pair<int, int>> progress;
    std::vector<OperationStep> steps;
};

}  // namespace telikon::testing
