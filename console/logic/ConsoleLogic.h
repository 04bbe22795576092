#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ConfigImage.h"
#include "ConsoleCommands.h"
#include "ConsoleLogModel.h"
#include "ConsoleView.h"
#include "ModuleOperationSet.h"
#include "OperationEvents.h"
#include "OperationResult.h"
#include "OperationWorker.h"
#include "PortAssignments.h"

namespace telikon {

enum class ModuleOperation { Read, Send, Version };

// The keys the window itself acts on; every other key is Other.
enum class WindowKey { Escape, Enter, Other };

// What the console window does, apart from showing it: the start-up load, the file commands,
// the port choice, the module operations and the log they write. A window shows it through a
// ConsoleView and passes its commands on; each front end has its own window, and they all behave
// as this says. Everything here runs on the window's thread; only an operation's job runs on the
// worker, and what it reports is brought back to the window's thread before it comes here (a
// window drains its OperationWorker into the logic).
class ConsoleLogic final : public OperationReceiver {
  public:
    // `argumentText` is the command line after the program's name; it names the start-up file
    // and is searched for "/eeprom" by the module read.
    ConsoleLogic(ConsoleView& view, std::string argumentText);

    const ConfigImage& Image() const { return image_; }
    ConfigImage& Image() { return image_; }
    int SelectedPort() const { return selectedPort_; }
    const ConsoleLogModel& Log() const { return log_; }
    bool IsBusy() const { return view_.OperationRunning(); }

    // Replaces the module operations (the serial ones by default).
    void SetOperations(ModuleOperationSet operations) { operations_ = std::move(operations); }
    // Replaces the date a sheet says it was made on (today's, "YYYY-MM-DD", by default).
    void SetToday(std::function<std::string()> today) { today_ = std::move(today); }

    // Loads the file the arguments name into the image the program starts with, before the
    // window first shows.
    void StartupLoad();

    // Data exchange: the pane and the bound controls into the logic, and back.
    void Capture();
    void Show();
    // A key for the window itself: the log string goes to the pane even when it is there already.
    void ShowAlways();

    void OpenFile();
    void SaveFile();
    // "Drukuj arkusz…": the configuration in memory as a printable page, saved where the user
    // chooses (beside its .tkn as <name>.html when it came from or went to one) and opened in the
    // browser.
    void PrintSheet();
    // The one way a port is chosen (1..9); ignored while an operation runs.
    void SelectPort(int number);
    // "Koniec", OK and Enter: the controls are captured and the window closes; not while an
    // operation runs.
    void Exit();
    // Before an editor opens: captures the controls. False, and nothing captured, while an
    // operation runs.
    bool CaptureUnlessBusy();
    // A key that reached the window: `forWindowItself` when no control has the focus. True when
    // the key is used up here; otherwise the window handles it as usual.
    bool Key(WindowKey key, bool forWindowItself);

    // Runs the commands of the table that are the logic's own: the file commands, Exit, the
    // module operations and the port choice. False for those the window does itself: the
    // editors, the about box, the port assignments and Cancel.
    bool RunCommand(const ConsoleCommandEntry& entry);

    // Locks the window and hands the view the job for its worker; nothing while an operation
    // runs. The view reports back through the Operation* calls below.
    void StartOperation(ModuleOperation operation);
    void OperationLogStarted(LogStart how) override;
    void OperationLogText(std::string_view text) override;
    void OperationProgress(int done, int total) override;
    // The window's own message box, as any other.
    void OperationAlert(std::string_view text) override;
    // The job has returned: a read or a send gives back the image it worked on (a failed read
    // leaves it unchanged), the window unlocks, and after a port that did not open or a module
    // that did not answer the log names a USB adapter that is there but is not the selected port.
    void OperationEnded() override;

    // Stores the port assignments the user chose for good; a failure is told in a box.
    void SaveAssignments(const PortAssignments& chosen);
    // What to tell the user of a damaged or unreadable assignments file: a damaged one each time
    // (it has been put aside), an unreadable one only the first time, as it stays unreadable.
    std::optional<std::string> AssignmentsProblemMessage(const std::filesystem::path& path,
                                                         const AssignmentsStatus& status);

  private:
    void ShowPortRadio();
    void AddAdapterHint(const OperationResult& result);

    ConsoleView& view_;
    std::string argumentText_;
    ConfigImage image_{};
    int selectedPort_ = 1;
    int portRadioIndex_ = 0;
    ConsoleLogModel log_;
    ModuleOperationSet operations_;
    // The .tkn the image was last read from or saved to, as the user chose it; empty before.
    std::filesystem::path configFile_;
    std::function<std::string()> today_;

    // The running operation's copy of the image and its outcome, written by the worker and read
    // here once it has ended.
    std::shared_ptr<ConfigImage> operationImage_;
    std::shared_ptr<OperationResult> operationResult_;
    bool operationChangesImage_ = false;
    bool unreadableAssignmentsShown_ = false;
};

}  // namespace telikon
