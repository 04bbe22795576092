#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigImage.h"
#include "ConsoleCommands.h"
#include "ConsoleIds.h"
#include "ConsoleLogModel.h"
#include "ConsoleLogic.h"
#include "ConsoleView.h"
#include "Editors.h"
#include "ModuleOperationSet.h"
#include "OperationController.h"
#include "PortAssignments.h"

class QAbstractButton;
class QAction;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;

namespace telikon {

class PortWatch;

// The main console window: the buttons and menu of every command, the port selection and the
// console log. What it does is the ConsoleLogic's, which owns the configuration image that the
// editors, the file commands and the module operations work on; the window builds the controls,
// shows the logic through its ConsoleView and passes the commands on. The view's file dialogs
// and boxes are in CConsoleDialogFiles.cpp, the module operations run under an
// OperationController.
class CConsoleDialog : public QDialog, private ConsoleView {
    Q_OBJECT

  public:
    // `argumentText` is the command line after the program's name; it names the start-up file
    // and is searched for "/eeprom" by the module read.
    explicit CConsoleDialog(std::string argumentText, QWidget* parent = nullptr);
    ~CConsoleDialog() override;

    const ConfigImage& Image() const { return logic_.Image(); }
    ConfigImage& Image() { return logic_.Image(); }
    int SelectedPort() const { return logic_.SelectedPort(); }
    const ConsoleLogModel& Log() const { return logic_.Log(); }
    bool IsBusy() const;

    // Replaces the module operations (the serial ones by default).
    void SetModuleOperations(ModuleOperationSet operations) {
        logic_.SetOperations(std::move(operations));
    }

    // The commands, as the buttons and menu items start them.
    void OpenFile();
    void SaveFile();
    void Exit();
    void ReadFromModule();
    void SendToModule();
    void QueryVersion();
    void OpenEditor(EditorKind kind);
    // The one way a port is chosen: the radio buttons (by mouse, keyboard or a screen reader's
    // action) and the menu items all come here.
    void SelectPort(int number);  // 1..9
    void ShowAbout();
    // "Przypisz porty…": chooses the device of each port and stores the choice for good.
    void AssignPorts();
    // "Stanowisko programowania…": the station window beside this one; one at a time, raised
    // when it is open already.
    void OpenStation();
    QDialog* Station() const { return station_; }

    PortWatch& Ports() { return *ports_; }

  signals:
    // A module operation has ended and its image has been taken over.
    void operationFinished();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The ConsoleView the logic is shown through.
    void ShowMessage(std::string_view text) override;
    std::optional<std::string> AskConfigFileName(ConfigFileDialog kind) override;
    std::optional<std::string> AskPageFileName(const std::string& suggested) override;
    bool OpenDocument(const std::string& path) override;
    void ShowLog(const ConsoleLogModel& log) override;
    int CapturePortRadio() override;
    void ShowPortRadio(int index) override;
    void CheckPortItem(int number) override;
    void Close() override;
    bool OperationRunning() const override;
    void RunOnWorker(std::function<void(OperationEvents& events)> job) override;
    void Lock(bool locked) override;
    void ShowProgress(int done, int total) override;
    std::vector<PortDescription> RefreshedPorts() override;

    void ConnectControls();
    void RunCommand(const ConsoleCommandEntry& entry);

    // Each port radio's tooltip and accessible description: what the port is now.
    void ShowPortDescriptions();
    void ReportAssignmentsProblem(const std::filesystem::path& path,
                                  const AssignmentsStatus& status);
    // The station window closes first (a running one after asking); false while it has not.
    bool StationClosed();

    ConsoleLogic logic_;
    QString hiddenText1_;
    QString hiddenText2_;
    OperationController* operations_ = nullptr;
    PortWatch* ports_ = nullptr;
    QPointer<QDialog> station_;

    // The controls, taken from the template once when the window is built.
    std::array<QRadioButton*, console_ids::kPortRadios.size()> portRadios_{};
    std::array<QAction*, console_ids::kPortCommands.size()> portItems_{};
    QLineEdit* hiddenEdit1_ = nullptr;
    QLineEdit* hiddenEdit2_ = nullptr;
    QPlainTextEdit* pane_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QWidget* client_ = nullptr;
};

}  // namespace telikon
