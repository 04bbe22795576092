#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OperationEvents.h"
#include "PortDescription.h"

namespace telikon {

class ConsoleLogModel;

enum class ConfigFileDialog { Open, Save };

// What the console logic asks of a window that shows it. Every call comes on the window's own
// thread; texts are UTF-8.
class ConsoleView {
  public:
    virtual ~ConsoleView() = default;

    // A modal OK box with the exclamation icon; returns when the user has dismissed it.
    virtual void ShowMessage(std::string_view text) = 0;
    // The open or save-as dialog of configuration files: the chosen full path as the user sees
    // it, or nothing when the user cancelled.
    virtual std::optional<std::string> AskConfigFileName(ConfigFileDialog kind) = 0;

    // The save dialog of a printable page (HTML), starting at `suggested`: a full path, or a bare
    // name in the folder the dialog was last in. The chosen full path, or nothing when cancelled.
    virtual std::optional<std::string> AskPageFileName(const std::string& suggested) = 0;
    // The page at `path` opened in the system's browser, not waited for; false when it could
    // not be.
    virtual bool OpenDocument(const std::string& path) = 0;

    // The pane shows the log's pane text with its selection.
    virtual void ShowLog(const ConsoleLogModel& log) = 0;
    // The index of the checked port radio button (-1 for none); the window captures its other
    // bound controls with it.
    virtual int CapturePortRadio() = 0;
    // Checks radio button `index` and no other (none for an index out of range), and shows the
    // window's other bound controls as captured.
    virtual void ShowPortRadio(int index) = 0;
    // The menu's port items: `number` (1..9) checked, the others not.
    virtual void CheckPortItem(int number) = 0;

    // The window closes as its OK button closes it.
    virtual void Close() = 0;

    // True while a module operation runs on the window's worker.
    virtual bool OperationRunning() const = 0;
    // Runs `job` on the window's OperationWorker, which the window drains into the logic on its
    // own thread whenever the worker wakes it; OperationEnded comes after everything it reported.
    virtual void RunOnWorker(std::function<void(OperationEvents& events)> job) = 0;
    // The window takes no input but keeps its pane readable, and shows that it is busy; unlocked,
    // everything is as it was before.
    virtual void Lock(bool locked) = 0;
    // How far the running operation has come: `done` of `total` bytes on the line.
    virtual void ShowProgress(int done, int total) = 0;

    // The machine's serial ports, listed afresh.
    virtual std::vector<PortDescription> RefreshedPorts() = 0;
};

}  // namespace telikon
