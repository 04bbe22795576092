/*
 * Builds the console window from its menu and dialog templates, looks up the controls by id, and
 * serves as the ConsoleView through which logic_ shows itself. Every command entry is connected to
 * RunCommand, which offers the command to logic_ first and handles only the editor, About, port
 * assignment, station and Cancel commands itself. Module operations run under the
 * OperationController, which locks the controls and drives the progress bar. PortWatch changes and
 * window activation refresh the port radios' descriptions. A station window opened from here must
 * close before the console may close.
 */
#include "CConsoleDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "AppIcon.h"
#include "CAboutDialog.h"
#include "CAssignPortsDialog.h"
#include "CStationDialog.h"
#include "ConsoleIds.h"
#include "DialogBuilder.h"
#include "MessageBox.h"
#include "PaneText.h"
#include "PortName.h"
#include "PortWatch.h"
#include "Templates.h"

namespace telikon {

namespace ids = console_ids;

CConsoleDialog::CConsoleDialog(std::string argumentText, QWidget* parent)
    : QDialog(parent), logic_(*this, std::move(argumentText)) {
    const DialogTemplate& dialogTemplate = ConsoleDialogTemplate();
    setWindowTitle(QString::fromStdString(dialogTemplate.caption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ui::IconResource(ui::kApplicationIconId));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes the size of its contents and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    menuBar_ = ui::BuildMenuBar(ConsoleMenuTemplate(), this);
    layout->setMenuBar(menuBar_);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    // units converts the template's dialog units to pixels; the progress bar below is placed with
    // it.
    const ui::DialogBaseUnits units = ui::BuildControls(dialogTemplate, client_);
    layout->addWidget(client_);

    pane_ = ui::RequireControl<QPlainTextEdit>(this, ids::kLogPane);
    pane_->setUndoRedoEnabled(false);
    for (std::size_t i = 0; i < portRadios_.size(); ++i) {
        portRadios_[i] = ui::RequireControl<QRadioButton>(this, ids::kPortRadios[i]);
    }
    for (std::size_t i = 0; i < portItems_.size(); ++i) {
        portItems_[i] = ui::RequireMenuAction(this, ids::kPortCommands[i]);
    }
    hiddenEdit1_ = ui::RequireControl<QLineEdit>(this, ids::kHiddenEdit1);
    hiddenEdit2_ = ui::RequireControl<QLineEdit>(this, ids::kHiddenEdit2);

    // Shows how far a module operation has come, in the free corner below the port choice.
    progressBar_ = new QProgressBar(client_);
    progressBar_->setObjectName(QStringLiteral("progress"));
    progressBar_->setAccessibleName(QStringLiteral("Postęp operacji"));
    // The arguments are dialog units: x, y, width, height.
    progressBar_->setGeometry(units.ToPixels(211, 118, 71, 14));
    progressBar_->setVisible(false);
    // Made after the menu bar, the client area and the progress bar, because the controller is
    // handed all of them.
    operations_ = new OperationController(this, client_, menuBar_, progressBar_, logic_);
    connect(operations_, &OperationController::finished, this, &CConsoleDialog::operationFinished);

    // The receiver is set globally and may be called after the window has gone. The QPointer turns
    // such a call into nothing, and the destructor also clears the receiver.
    SetAssignmentsProblemReceiver(
        [window = QPointer<CConsoleDialog>(this)](const std::filesystem::path& path,
                                                  const AssignmentsStatus& status) {
            if (window) {
                window->ReportAssignmentsProblem(path, status);
            }
        });
    ports_ = new PortWatch(this);
    connect(ports_, &PortWatch::portsChanged, this, &CConsoleDialog::ShowPortDescriptions);
    ShowPortDescriptions();

    // The items must be checkable before CheckPortItem and the setChecked below take effect.
    for (QAction* item : portItems_) {
        item->setCheckable(true);
    }
    ConnectControls();

    // Initialisation: COM1 checked, the start-up file loaded, everything shown, the focus on the
    // first tab stop.
    portItems_[0]->setChecked(true);
    logic_.StartupLoad();
    logic_.Show();
    ui::RequireControl<QPushButton>(this, ids::kGeneralSettingsButton)->setFocus();
}

CConsoleDialog::~CConsoleDialog() {
    // Ends a running operation before the controls it reports to go away.
    delete operations_;
    SetAssignmentsProblemReceiver(nullptr);
}

bool CConsoleDialog::IsBusy() const {
    return operations_->IsBusy();
}

void CConsoleDialog::ConnectControls() {
    // A click, an arrow key in the port group (which clicks the next button) and a screen
    // reader's action on a radio button (made to click by the builder) all end in one click.
    for (const ConsoleCommandEntry& entry : kConsoleCommands) {
        // entry is captured by value, so each connection runs its own entry.
        const auto run = [this, entry] { RunCommand(entry); };
        if (entry.source == CommandSource::Button) {
            connect(ui::RequireControl<QAbstractButton>(this, entry.id), &QAbstractButton::clicked,
                    this, run);
        } else {
            connect(ui::RequireMenuAction(this, entry.id), &QAction::triggered, this, run);
        }
    }
}

void CConsoleDialog::RunCommand(const ConsoleCommandEntry& entry) {
    if (logic_.RunCommand(entry)) {
        return;
    }
    // Reached only for commands logic_.RunCommand did not take.
    switch (entry.command) {
        case ConsoleCommand::OpenEditor:
            OpenEditor(entry.editor);
            return;
        case ConsoleCommand::About:
            ShowAbout();
            return;
        case ConsoleCommand::AssignPorts:
            AssignPorts();
            return;
        case ConsoleCommand::Station:
            OpenStation();
            return;
        case ConsoleCommand::Cancel:
            // Cancel ends the window with reject, but only once the station window has closed.
            if (StationClosed()) {
                reject();
            }
            return;
        default:
            return;
    }
}

int CConsoleDialog::CapturePortRadio() {
    int index = -1;
    // There is no break, so the last checked button wins; -1 when none is checked.
    for (std::size_t i = 0; i < portRadios_.size(); ++i) {
        if (portRadios_[i]->isChecked()) {
            index = static_cast<int>(i);
        }
    }
    // The two hidden edits' texts are kept here, and ShowPortRadio puts them back.
    hiddenText1_ = hiddenEdit1_->text();
    hiddenText2_ = hiddenEdit2_->text();
    return index;
}

void CConsoleDialog::ShowPortRadio(int index) {
    QButtonGroup* group = portRadios_[0]->group();
    group->setExclusive(false);  // lets every button go unchecked for an index out of range
    for (std::size_t i = 0; i < portRadios_.size(); ++i) {
        portRadios_[i]->setChecked(static_cast<int>(i) == index);
    }
    group->setExclusive(true);
    hiddenEdit1_->setText(hiddenText1_);
    hiddenEdit2_->setText(hiddenText2_);
}

void CConsoleDialog::CheckPortItem(int number) {
    for (std::size_t i = 0; i < portItems_.size(); ++i) {
        // number is 1-based: 1 checks the first item, and 0 or any number out of range unchecks
        // them all.
        portItems_[i]->setChecked(static_cast<int>(i) + 1 == number);
    }
}

void CConsoleDialog::ShowLog(const ConsoleLogModel& log) {
    // Unchanged text is left alone, so its scroll position stays.
    const QString text = ToDisplay(log.PaneText());
    if (pane_->toPlainText() != text) {
        pane_->setPlainText(text);
    }
    const std::string_view pane = log.PaneText();
    QTextCursor cursor = pane_->textCursor();
    // The model's selection offsets count positions in its own text. Each is turned into a pane
    // position by converting the text before it, because the displayed text may differ in length
    // from the model's.
    cursor.setPosition(static_cast<int>(ToDisplay(pane.substr(0, log.SelectionStart())).size()));
    cursor.setPosition(static_cast<int>(ToDisplay(pane.substr(0, log.SelectionEnd())).size()),
                       QTextCursor::KeepAnchor);
    pane_->setTextCursor(cursor);
    pane_->ensureCursorVisible();  // after a show the caret stands at the start: the first lines
                                   // show
}

void CConsoleDialog::Exit() {
    logic_.Exit();
}

void CConsoleDialog::Close() {
    // The logic's close accepts the window only once the station window has closed.
    if (StationClosed()) {
        accept();
    }
}

void CConsoleDialog::ReadFromModule() {
    logic_.StartOperation(ModuleOperation::Read);
}

void CConsoleDialog::SendToModule() {
    logic_.StartOperation(ModuleOperation::Send);
}

void CConsoleDialog::QueryVersion() {
    logic_.StartOperation(ModuleOperation::Version);
}

void CConsoleDialog::OpenEditor(EditorKind kind) {
    // The editor opens on logic_'s image only when CaptureUnlessBusy returns true.
    if (logic_.CaptureUnlessBusy()) {
        RunEditor(kind, logic_.Image(), this);
    }
}

void CConsoleDialog::SelectPort(int number) {
    logic_.SelectPort(number);
}

void CConsoleDialog::ShowAbout() {
    // Nothing opens while a module operation runs; the same holds for AssignPorts.
    if (IsBusy()) {
        return;
    }
    CAboutDialog about(this);
    about.exec();
}

void CConsoleDialog::AssignPorts() {
    if (IsBusy()) {
        return;
    }
    // Refresh before opening, so the dialog lists the ports as they are now.
    ports_->Refresh();
    CAssignPortsDialog dialog(*ports_, CurrentPortAssignments(), this);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // Only on OK: the logic stores the choice, then the radios' descriptions show it.
    logic_.SaveAssignments(dialog.Chosen());
    ShowPortDescriptions();
}

void CConsoleDialog::OpenStation() {
    // With WA_DeleteOnClose, a closed station window is deleted and the QPointer turns null, so
    // the next call builds a new one.
    if (station_ == nullptr) {
        station_ = new CStationDialog(std::string{}, this);
        station_->setAttribute(Qt::WA_DeleteOnClose);
    }
    station_->show();
    station_->raise();
    station_->activateWindow();
}

bool CConsoleDialog::StationClosed() {
    // No station window, or a hidden one, counts as closed. Otherwise close() sends it a close
    // event, and it returns false when the station refuses.
    return station_ == nullptr || station_->isHidden() || station_->close();
}

void CConsoleDialog::ShowPortDescriptions() {
    const PortAssignments assignments = CurrentPortAssignments();
    for (std::size_t i = 0; i < portRadios_.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        // PortForNumber picks port n's assignment, and PortText describes it for the tooltip.
        const QString text = ports_->PortText(n, PortForNumber(n, assignments));
        portRadios_[i]->setToolTip(text);
        portRadios_[i]->setAccessibleDescription(text);
    }
}

std::vector<PortDescription> CConsoleDialog::RefreshedPorts() {
    ports_->Refresh();
    return ports_->Ports();
}

void CConsoleDialog::ReportAssignmentsProblem(const std::filesystem::path& path,
                                              const AssignmentsStatus& status) {
    const std::optional<std::string> message = logic_.AssignmentsProblemMessage(path, status);
    if (!message) {
        return;
    }
    const QString text = QString::fromStdString(*message);
    // Not in the middle of building the window or starting an operation.
    QTimer::singleShot(0, this, [this, text] { ui::ShowMessageBox(this, text); });
}

bool CConsoleDialog::OperationRunning() const {
    return operations_->IsBusy();
}

void CConsoleDialog::RunOnWorker(std::function<void(OperationEvents& events)> job) {
    operations_->Start(std::move(job));
}

void CConsoleDialog::Lock(bool locked) {
    operations_->Lock(locked);
}

void CConsoleDialog::ShowProgress(int done, int total) {
    operations_->ShowProgress(done, total);
}

void CConsoleDialog::keyPressEvent(QKeyEvent* event) {
    WindowKey key = WindowKey::Other;
    switch (event->key()) {
        case Qt::Key_Escape:
            key = WindowKey::Escape;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            key = WindowKey::Enter;
            break;
        default:
            break;
    }
    const QWidget* focus = focusWidget();
    // The second argument is true when no child control has the focus.
    event->setAccepted(logic_.Key(key, focus == nullptr || focus == this));
}

void CConsoleDialog::changeEvent(QEvent* event) {
    // Coming back from a terminal where `telikon ports assign` ran: the radios say what the
    // ports are now. Hot-plug is followed without this.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        ShowPortDescriptions();
    }
    QDialog::changeEvent(event);
}

void CConsoleDialog::closeEvent(QCloseEvent* event) {
    if (logic_.IsBusy()) {
        event->ignore();  // the close box waits for the operation
        return;
    }
    if (!StationClosed()) {
        event->ignore();  // the station's run ends first
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace telikon
