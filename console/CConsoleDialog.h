#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "ConfigImage.h"
#include "ConsoleIds.h"
#include "ConsoleLogModel.h"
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
// console log. It owns the configuration image that the editors, the file commands and the
// module operations work on. Built and kept here: the controls, the data exchange, the port
// choice and the keys; the file commands are in CConsoleDialogFiles.cpp, the module operations
// run under an OperationController.
class CConsoleDialog : public QDialog {
    Q_OBJECT

  public:
    // `argumentText` is the command line after the program's name; it names the start-up file
    // and is searched for "/eeprom" by the module read.
    explicit CConsoleDialog(std::string argumentText, QWidget* parent = nullptr);
    ~CConsoleDialog() override;

    const ConfigImage& Image() const { return image_; }
    ConfigImage& Image() { return image_; }
    int SelectedPort() const { return selectedPort_; }
    const ConsoleLogModel& Log() const { return log_; }
    bool IsBusy() const;

    // Replaces the module operations (the serial ones by default).
    void SetModuleOperations(ModuleOperationSet operations) {
        operations_->SetOperations(std::move(operations));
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

    PortWatch& Ports() { return *ports_; }

  signals:
    // A module operation has ended and its image has been taken over.
    void operationFinished();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void ConnectControls();
    void ConnectOperations();
    void StartupLoad();

    // Data exchange between the bound values and the controls.
    void Capture();
    void Show();
    void ShowAlways();
    void ShowPortRadio();
    void RefreshPane();

    void StartOperation(ModuleOperation operation);
    // Each port radio's tooltip and accessible description: what the port is now.
    void ShowPortDescriptions();
    // After a port that did not open or a module that did not answer: names a USB adapter that
    // is there but is not the selected port.
    void AddAdapterHint(const OperationResult& result);
    void ReportAssignmentsProblem(const std::filesystem::path& path,
                                  const AssignmentsStatus& status);

    std::string argumentText_;
    ConfigImage image_{};
    int selectedPort_ = 1;
    int portRadioIndex_ = 0;
    QString hiddenText1_;
    QString hiddenText2_;
    ConsoleLogModel log_;
    OperationController* operations_ = nullptr;
    PortWatch* ports_ = nullptr;
    bool unreadableAssignmentsShown_ = false;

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
