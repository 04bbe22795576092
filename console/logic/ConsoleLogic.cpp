/*
 * Carries out the console window's commands over one configuration image, a log model and a view.
 * The file, port and operation commands do nothing while the view reports an operation running;
 * otherwise they capture the view's controls, act, and show them again. A module operation runs as
 * a job on the view's worker against a shared copy of the image and a shared result. The
 * Operation* calls then feed the log pane, and OperationEnded takes the image back for a read or a
 * send, unlocks the view and may add a USB adapter hint.
 */
#include "ConsoleLogic.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "AdapterHint.h"
#include "AtomicFile.h"
#include "ConfigFile.h"
#include "ConfigFilePath.h"
#include "ConfigSheetPage.h"
#include "ConsoleIds.h"
#include "HtmlPage.h"
#include "ModuleOperations.h"
#include "PageTexts.h"
#include "PortAssignments.h"
#include "PortName.h"
#include "Utf8Path.h"

namespace telikon {

namespace {

// With this anywhere in its arguments the console also dumps a complete read to eeprom.bin.
constexpr std::string_view kEepromOption = "/eeprom";
// One port per radio button, so SelectPort accepts only 1..kPortCount.
constexpr int kPortCount = static_cast<int>(console_ids::kPortRadios.size());

// Copied element by element because std::u8string does not convert to std::string.
std::string Utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The last part of a chosen path, as the log names the file.
std::string ChosenFileName(std::string_view chosen) {
    // Example: "/dir/a.tkn" gives "a.tkn".
    return Utf8(std::filesystem::path(std::u8string(chosen.begin(), chosen.end())).filename());
}

}  // namespace

// By default the operations go over serial links, and a sheet's date is the current local date
// formatted "%Y-%m-%d".
ConsoleLogic::ConsoleLogic(ConsoleView& view, std::string argumentText)
    : view_(view),
      argumentText_(std::move(argumentText)),
      operations_(SerialModuleOperations()),
      today_([] { return report::LocalTimeText(std::time(nullptr), "%Y-%m-%d"); }) {}

void ConsoleLogic::StartupLoad() {
    const std::string name = StartupFileName(argumentText_);
    // The line is logged for every file that could be opened, a rejected one too: the start-up
    // load reports which file it looked at, and a rejected file leaves the all-zero
    // configuration the program starts with.
    const ReadResult read = ReadConfigFile(PathFromUtf8(name), image_).code();
    if (read != ReadResult::NotOpened) {
        log_.SetLogString("Ustawienia odczytane z pliku:\r\n" + name + "\r\n");
    }
    // Only an accepted file becomes configFile_, which later names the sheet and places its
    // suggested path.
    if (read == ReadResult::Accepted) {
        configFile_ = PathFromUtf8(name);
    }
}

void ConsoleLogic::Capture() {
    log_.Capture();
    // The view gives -1 here when no radio button is checked.
    portRadioIndex_ = view_.CapturePortRadio();
}

void ConsoleLogic::Show() {
    // The view is refreshed only when the model really set the pane; otherwise pane, caret and
    // selection stay as they are. The radio buttons are shown in either case.
    if (log_.Show()) {
        view_.ShowLog(log_);
    }
    ShowPortRadio();
}

void ConsoleLogic::ShowAlways() {
    log_.ForceShow();
    view_.ShowLog(log_);
    ShowPortRadio();
}

void ConsoleLogic::ShowPortRadio() {
    view_.ShowPortRadio(portRadioIndex_);
}

void ConsoleLogic::OpenFile() {
    if (IsBusy()) {
        return;
    }
    // Captured first, so that text appended straight to the pane since the last show is not lost
    // at the Show below.
    Capture();
    if (const std::optional<std::string> path = view_.AskConfigFileName(ConfigFileDialog::Open)) {
        switch (ReadConfigFile(ConfigFilePath(*path), image_).code()) {
            case ReadResult::Accepted:
                configFile_ = PathFromUtf8(*path);
                // An opened file replaces the whole log string, whereas a save only appends its
                // line.
                log_.SetLogString("Otwarto konfigurację z pliku: " + ChosenFileName(*path) +
                                  "\r\n");
                break;
            case ReadResult::Rejected:
                // The image in memory is kept; only the box tells of the damaged file.
                view_.ShowMessage("Niewłaściwy format pliku !");
                break;
            case ReadResult::NotOpened:
                break;
        }
    }
    Show();
}

void ConsoleLogic::SaveFile() {
    if (IsBusy()) {
        return;
    }
    const std::optional<std::string> path = view_.AskConfigFileName(ConfigFileDialog::Save);
    if (!path) {
        return;
    }
    // On failure neither configFile_ nor the log changes.
    if (!WriteConfigFile(ConfigFilePath(*path), image_).ok()) {
        view_.ShowMessage("Nie można zapisać pliku !");
        return;
    }
    configFile_ = PathFromUtf8(*path);
    log_.AppendToLogString("Zapisano konfigurację do pliku: " + ChosenFileName(*path) + "\r\n");
    Show();
}

void ConsoleLogic::PrintSheet() {
    if (IsBusy()) {
        return;
    }
    // A bare name: the dialog starts in the folder it was last in.
    std::filesystem::path suggested = "arkusz.html";
    // Example: configFile_ "conf/a.tkn" becomes "<current folder>/conf/a.html".
    if (!configFile_.empty()) {
        std::error_code error;
        suggested = std::filesystem::absolute(configFile_, error);
        suggested.replace_extension(".html");
    }
    const std::optional<std::string> path = view_.AskPageFileName(Utf8(suggested));
    if (!path) {
        return;
    }
    const std::string page = report::ConfigSheetHtml(
        image_, {.title = "",
                 .fileName = configFile_.empty() ? "" : Utf8(configFile_.filename()),
                 .madeOn = today_(),
                 .showPin = false});
    if (const WriteStatus written = report::WritePageFile(PathFromUtf8(*path), page);
        !written.ok()) {
        view_.ShowMessage("Nie można zapisać arkusza w pliku " + *path + ": " + written.reason());
        return;
    }
    // The page stays written even when the browser cannot open it; only a box tells of it.
    if (!view_.OpenDocument(*path)) {
        view_.ShowMessage(PageNotOpenedMessage(*path));
    }
}

void ConsoleLogic::SelectPort(int number) {
    // Example: 0 or kPortCount + 1 is ignored with nothing captured.
    if (IsBusy() || number < 1 || number > kPortCount) {
        return;
    }
    Capture();
    selectedPort_ = number;
    log_.SetLogString("Wybrano port COM" + std::to_string(number) + "\r\n");
    view_.CheckPortItem(number);
    // Radio buttons count from zero: port 3 checks radio 2. Set after the Capture above, which
    // would otherwise keep the old radio.
    portRadioIndex_ = number - 1;
    Show();
}

void ConsoleLogic::Exit() {
    if (CaptureUnlessBusy()) {
        view_.Close();
    }
}

bool ConsoleLogic::Key(WindowKey key, bool forWindowItself) {
    // While busy every key is used up, so none reaches the window's own handling.
    if (IsBusy()) {
        return true;
    }
    switch (key) {
        case WindowKey::Escape:
            return true;  // never closes the window
        case WindowKey::Enter:
            // Reaches the window only when no push button has the focus: the hidden default
            // button's OK command.
            Exit();
            return true;
        case WindowKey::Other:
            break;
    }
    // Any other key still goes on to the window (false), after the pane has been refreshed when it
    // was meant for the window itself.
    if (forWindowItself) {
        ShowAlways();
    }
    return false;
}

bool ConsoleLogic::CaptureUnlessBusy() {
    if (IsBusy()) {
        return false;
    }
    Capture();
    return true;
}

bool ConsoleLogic::RunCommand(const ConsoleCommandEntry& entry) {
    // True means the command belongs to the logic, even when the handler then ignored it because
    // an operation runs.
    switch (entry.command) {
        case ConsoleCommand::OpenFile:
            OpenFile();
            return true;
        case ConsoleCommand::SaveFile:
            SaveFile();
            return true;
        case ConsoleCommand::PrintSheet:
            PrintSheet();
            return true;
        case ConsoleCommand::Exit:
            Exit();
            return true;
        case ConsoleCommand::Read:
            StartOperation(ModuleOperation::Read);
            return true;
        case ConsoleCommand::Send:
            StartOperation(ModuleOperation::Send);
            return true;
        case ConsoleCommand::Version:
            StartOperation(ModuleOperation::Version);
            return true;
        case ConsoleCommand::SelectPort:
            SelectPort(entry.port);
            return true;
        case ConsoleCommand::Cancel:
        case ConsoleCommand::OpenEditor:
        case ConsoleCommand::About:
        case ConsoleCommand::AssignPorts:
        case ConsoleCommand::Station:
            break;
    }
    return false;
}

void ConsoleLogic::StartOperation(ModuleOperation operation) {
    if (IsBusy()) {
        return;
    }
    // The port is fixed here, when the job is built.
    const PortName port = PortForNumber(selectedPort_);
    // The worker works on a copy; the image is taken back when the operation has ended.
    auto copy = std::make_shared<ConfigImage>(image_);
    auto outcome = std::make_shared<OperationResult>();
    OperationJob job;
    switch (operation) {
        case ModuleOperation::Read:
            // The /eeprom flag is worked out now, on the window's thread, and travels in the job.
            job = [read = operations_.read, copy, outcome, port,
                   dumpEeprom = argumentText_.find(kEepromOption) !=
                                std::string::npos](OperationEvents& events) {
                const ModuleRead result = read(*copy, port, events);
                *outcome = result.result;
                // A failed read leaves the copy equal to image_, so nothing changes when it is
                // taken back.
                if (!result.result.ok()) {
                    return;
                }
                *copy = result.image;
                if (dumpEeprom) {
                    (void)WriteEepromDump(*copy, events);  // a failure is in the log
                }
            };
            break;
        case ModuleOperation::Send:
            // Whatever the send does to the copy comes back to image_ at the end, whatever its
            // result.
            job = [send = operations_.send, copy, outcome, port](OperationEvents& events) {
                *outcome = send(*copy, port, events);
            };
            break;
        case ModuleOperation::Version:
            // No copy is captured, matching operationChangesImage_ being false for a version
            // query.
            job = [version = operations_.version, outcome, port](OperationEvents& events) {
                *outcome = version(port, events);
            };
            break;
    }
    // Stored before the job is handed over; OperationEnded reads them once the drain brings the
    // end.
    operationImage_ = copy;
    operationResult_ = outcome;
    operationChangesImage_ = operation != ModuleOperation::Version;
    view_.Lock(true);
    view_.RunOnWorker(std::move(job));
}

void ConsoleLogic::OperationLogStarted(LogStart how) {
    // Each change to the model is shown at once, so the pane follows the operation's log.
    log_.StartOperationLog(how);
    view_.ShowLog(log_);
    if (how == LogStart::Cleared) {
        ShowPortRadio();
    }
}

void ConsoleLogic::OperationLogText(std::string_view text) {
    // Only the pane changes, not the log string, so this text is lost at the next show unless a
    // capture comes first.
    log_.AppendToPane(text);
    view_.ShowLog(log_);
}

void ConsoleLogic::OperationProgress(int done, int total) {
    view_.ShowProgress(done, total);
}

void ConsoleLogic::OperationAlert(std::string_view text) {
    view_.ShowMessage(text);
}

void ConsoleLogic::OperationEnded() {
    // The null check covers an end with no operation's copy stored.
    if (operationChangesImage_ && operationImage_) {
        image_ = *operationImage_;
    }
    operationImage_.reset();
    // Without a stored outcome a default OperationResult is used for the hint.
    const OperationResult result = operationResult_ ? *operationResult_ : OperationResult{};
    operationResult_.reset();
    // Unlocked before the hint, which lists the ports afresh and may still append to the pane.
    view_.Lock(false);
    AddAdapterHint(result);
}

void ConsoleLogic::AddAdapterHint(const OperationResult& result) {
    // Only failures that AnotherPortMayBeRight accepts lead to a hint.
    if (!AnotherPortMayBeRight(result.failure)) {
        return;
    }
    const std::vector<PortDescription> ports = view_.RefreshedPorts();
    const PortAssignments assignments = CurrentPortAssignments();
    if (const auto hint = AdapterHint(PortForNumber(selectedPort_, assignments), ports, assignments,
                                      HintAudience::Window)) {
        // As with operation text, the hint goes to the pane alone.
        log_.AppendToPane(*hint);
        view_.ShowLog(log_);
    }
}

void ConsoleLogic::SaveAssignments(const PortAssignments& chosen) {
    const std::filesystem::path path = PortAssignmentsPath();
    // A failure is only shown; the chosen assignments are not kept anywhere else here.
    if (const WriteStatus saved = SavePortAssignments(path, chosen); !saved.ok()) {
        view_.ShowMessage("Nie można zapisać przypisań portów w pliku " + Utf8(path) + ": " +
                          saved.reason());
    }
}

std::optional<std::string> ConsoleLogic::AssignmentsProblemMessage(
    const std::filesystem::path& path, const AssignmentsStatus& status) {
    const std::string file = Utf8(path);
    // A damaged file is reported every time; example: "/x/ports" is named as kept under
    // "/x/ports.bad".
    if (status.code() == AssignmentsError::Damaged) {
        return "Plik przypisań portów " + file +
               " był uszkodzony i został pominięty; zachowano go jako " + file + ".bad.";
    }
    // An unreadable file is reported once for the life of this object, through the flag below.
    if (unreadableAssignmentsShown_) {
        return std::nullopt;
    }
    unreadableAssignmentsShown_ = true;
    return "Nie można odczytać pliku przypisań portów " + file + ": " + status.reason();
}

}  // namespace telikon
