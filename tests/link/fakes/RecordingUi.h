#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConsoleLog.h"
#include "MessageBoxSink.h"
#include "ModuleOperations.h"
#include "ProgressSink.h"

namespace telikon::testing {

// Stands in for the window: keeps the log pane's text as the user would see it, every message
// box, every progress report, and one journal of log texts and boxes in the order they came.
class RecordingUi final : public ConsoleLog, public MessageBoxSink, public ProgressSink {
  public:
    void ClearLogPane() override {
        pane.clear();
        selected = false;
        journal.push_back("[clear]");
    }
    void SelectAllLogPane() override {
        selected = true;
        journal.push_back("[select all]");
    }
    void AppendToLogPane(std::string_view text) override {
        if (selected) {
            pane.clear();
            selected = false;
        }
        pane += text;
        journal.push_back("log: " + std::string(text));
    }
    void EmptyLogString() override { journal.push_back("[empty log string]"); }
    void ShowMessage(std::string_view text) override {
        boxes.emplace_back(text);
        journal.push_back("box: " + std::string(text));
    }
    void ReportProgress(int done, int total) override { progress.emplace_back(done, total); }

    OperationUi Ui() { return {*this, *this, this}; }

    std::string pane;
    bool selected = false;
    std::vector<std::string> boxes;
    std::vector<std::string> journal;
    std::vector<std::pair<int, int>> progress;
};

}  // namespace telikon::testing
