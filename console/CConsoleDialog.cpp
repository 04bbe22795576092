#include "CConsoleDialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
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

#ifdef Q_OS_WIN
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

#include "AppIcon.h"
#include "CAboutDialog.h"
#include "ConfigFile.h"
#include "ConsoleIds.h"
#include "DialogBuilder.h"
#include "FileDialogs.h"
#include "MessageBox.h"
#include "ModuleOperationRunner.h"
#include "ModuleOperations.h"
#include "PortName.h"
#include "Templates.h"

namespace telikon {

namespace ids = console_ids;

namespace {

// With this anywhere in its arguments the console also dumps a complete read to eeprom.bin.
constexpr std::string_view kEepromOption = "/eeprom";

// The pane shows lines ended by "\n"; the log keeps the "\r\n" the commands wrote.
QString ToDisplay(std::string_view text) {
    QString display = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return display;
}

std::string ToUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// The path handed to the file routines. On Windows the chosen path is put in capitals, as the
// console always did there; a case-sensitive file system would take that for another file.
std::filesystem::path FileSystemPath(const QString& chosenPath) {
#ifdef Q_OS_WIN
    return std::filesystem::path(chosenPath.toUpper().toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(chosenPath).toStdString());
#endif
}

}  // namespace

CConsoleDialog::CConsoleDialog(std::string argumentText, QWidget* parent)
    : QDialog(parent),
      argumentText_(std::move(argumentText)),
      operations_(SerialModuleOperations()),
      runner_(new ModuleOperationRunner(this)) {
    const DialogTemplate& dialogTemplate = ConsoleDialogTemplate();
    setWindowTitle(QString::fromStdString(dialogTemplate.caption));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(ui::IconResource(ui::kApplicationIconId));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    menuBar_ = ui::BuildMenuBar(ConsoleMenuTemplate(), this);
    layout->setMenuBar(menuBar_);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    const ui::DialogBaseUnits units = ui::BuildControls(dialogTemplate, client_);
    layout->addWidget(client_);

    pane_ = ui::RequireControl<QPlainTextEdit>(this, ids::kLogPane);
    pane_->setUndoRedoEnabled(false);
    for (std::size_t i = 0; i < portRadios_.size(); ++i)
        portRadios_[i] = ui::RequireControl<QRadioButton>(this, ids::kPortRadios[i]);
    for (std::size_t i = 0; i < portItems_.size(); ++i)
        portItems_[i] = ui::RequireMenuAction(this, ids::kPortCommands[i]);
    hiddenEdit1_ = ui::RequireControl<QLineEdit>(this, ids::kHiddenEdit1);
    hiddenEdit2_ = ui::RequireControl<QLineEdit>(this, ids::kHiddenEdit2);

    // Shows how far a module operation has come, in the free corner below the port choice.
    progressBar_ = new QProgressBar(client_);
    progressBar_->setObjectName(QStringLiteral("progress"));
    progressBar_->setAccessibleName(QStringLiteral("Postęp operacji"));
    progressBar_->setGeometry(units.ToPixels(211, 118, 71, 14));
    progressBar_->setVisible(false);

    for (QAction* item : portItems_)
        item->setCheckable(true);
    ConnectControls();

    // Initialisation: COM1 checked, the start-up file loaded, everything shown, the focus on the
    // first tab stop.
    portItems_[0]->setChecked(true);
    StartupLoad();
    Show();
    ui::RequireControl<QPushButton>(this, ids::kGeneralSettingsButton)->setFocus();

    connect(runner_, &ModuleOperationRunner::logStarted, this, [this](LogStart how) {
        log_.StartOperationLog(how);
        RefreshPane();
        if (how == LogStart::Cleared)
            ShowPortRadio();
    });
    connect(runner_, &ModuleOperationRunner::logText, this, [this](const QString& text) {
        log_.AppendToPane(ToUtf8(text));
        RefreshPane();
    });
    connect(runner_, &ModuleOperationRunner::progress, this, [this](int done, int total) {
        progressBar_->setRange(0, std::max(total, 1));
        progressBar_->setValue(std::min(done, total));
    });
    connect(
        runner_, &ModuleOperationRunner::alertRequested, this,
        [this](const QString& text) { ui::ShowMessageBox(this, text); }, Qt::DirectConnection);
    connect(runner_, &ModuleOperationRunner::finished, this, &CConsoleDialog::OnOperationFinished);
}

CConsoleDialog::~CConsoleDialog() {
    // Ends a running operation before the window it reports to goes away.
    delete runner_;
}

bool CConsoleDialog::IsBusy() const {
    return runner_->IsRunning();
}

void CConsoleDialog::ConnectControls() {
    const auto onClick = [this](int id, auto slot) {
        connect(ui::RequireControl<QAbstractButton>(this, id), &QAbstractButton::clicked, this,
                slot);
    };
    const auto onMenu = [this](int command, auto slot) {
        connect(ui::RequireMenuAction(this, command), &QAction::triggered, this, slot);
    };

    onClick(ids::kOpenButton, [this] { OpenFile(); });
    onMenu(ids::kOpenCommand, [this] { OpenFile(); });
    onClick(ids::kSaveButton, [this] { SaveFile(); });
    onMenu(ids::kSaveCommand, [this] { SaveFile(); });
    onClick(ids::kExitButton, [this] { Exit(); });
    onMenu(ids::kExitCommand, [this] { Exit(); });
    onClick(kIdOk, [this] { Exit(); });
    onClick(kIdCancel, [this] { reject(); });
    onClick(ids::kReadButton, [this] { ReadFromModule(); });
    onMenu(ids::kReadCommand, [this] { ReadFromModule(); });
    onClick(ids::kSendButton, [this] { SendToModule(); });
    onMenu(ids::kSendCommand, [this] { SendToModule(); });
    onClick(ids::kVersionButton, [this] { QueryVersion(); });
    onMenu(ids::kVersionCommand, [this] { QueryVersion(); });
    onClick(ids::kGeneralSettingsButton, [this] { OpenEditor(EditorKind::GeneralSettings); });
    onMenu(ids::kGeneralSettingsCommand, [this] { OpenEditor(EditorKind::GeneralSettings); });
    onClick(ids::kInputLinesButton, [this] { OpenEditor(EditorKind::InputLines); });
    onMenu(ids::kInputLinesCommand, [this] { OpenEditor(EditorKind::InputLines); });
    onClick(ids::kSmsTextsButton, [this] { OpenEditor(EditorKind::SmsTexts); });
    onMenu(ids::kSmsTextsCommand, [this] { OpenEditor(EditorKind::SmsTexts); });
    onClick(ids::kReportsButton, [this] { OpenEditor(EditorKind::Reports); });
    onMenu(ids::kReportsCommand, [this] { OpenEditor(EditorKind::Reports); });
    onMenu(ids::kAboutCommand, [this] { ShowAbout(); });
    // A click, an arrow key in the group (which clicks the next button) and a screen reader's
    // action on a radio button (made to click by the builder) all end in one click.
    for (std::size_t i = 0; i < portRadios_.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        connect(portRadios_[i], &QAbstractButton::clicked, this, [this, n] { SelectPort(n); });
    }
    for (std::size_t i = 0; i < portItems_.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        connect(portItems_[i], &QAction::triggered, this, [this, n] { SelectPort(n); });
    }
}

void CConsoleDialog::StartupLoad() {
    const std::string name = StartupFileName(argumentText_);
    // The line is logged for every file that could be opened, a rejected one too: the start-up
    // load reports which file it looked at, and a rejected file leaves the all-zero
    // configuration the program starts with.
    if (ReadConfigFile(std::filesystem::path(name), image_).code() != ReadResult::NotOpened) {
        log_.SetLogString("Ustawienia odczytane z pliku:\r\n" + name + "\r\n");
    }
}

void CConsoleDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!systemMenuExtended_) {
        systemMenuExtended_ = true;
        AddAboutItemToSystemMenu();
    }
}

// Where the platform gives the program a system menu (Windows), the about box is also reached
// from there; elsewhere the "O programie" menu item is the only way.
void CConsoleDialog::AddAboutItemToSystemMenu() {
#ifdef Q_OS_WIN
    const std::string_view text = StringResource(kIdsAboutBox);
    HMENU systemMenu = ::GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    if (systemMenu == nullptr || text.empty())
        return;
    const std::wstring item =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toStdWString();
    ::AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(systemMenu, MF_STRING, ids::kAboutCommand, item.c_str());
#endif
}

bool CConsoleDialog::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == ids::kAboutCommand) {
        ShowAbout();
        *result = 0;
        return true;
    }
#endif
    return QDialog::nativeEvent(eventType, message, result);
}

void CConsoleDialog::Capture() {
    log_.Capture();
    portRadioIndex_ = -1;
    for (std::size_t i = 0; i < portRadios_.size(); ++i) {
        if (portRadios_[i]->isChecked()) {
            portRadioIndex_ = static_cast<int>(i);
        }
    }
    hiddenText1_ = hiddenEdit1_->text();
    hiddenText2_ = hiddenEdit2_->text();
}

void CConsoleDialog::Show() {
    if (log_.Show())
        RefreshPane();
    ShowPortRadio();
}

void CConsoleDialog::ShowAlways() {
    log_.ForceShow();
    RefreshPane();
    ShowPortRadio();
}

void CConsoleDialog::ShowPortRadio() {
    QButtonGroup* group = portRadios_[0]->group();
    group->setExclusive(false);  // lets every button go unchecked for an index out of range
    for (std::size_t i = 0; i < portRadios_.size(); ++i) {
        portRadios_[i]->setChecked(static_cast<int>(i) == portRadioIndex_);
    }
    group->setExclusive(true);
    hiddenEdit1_->setText(hiddenText1_);
    hiddenEdit2_->setText(hiddenText2_);
}

void CConsoleDialog::RefreshPane() {
    const QString text = ToDisplay(log_.PaneText());
    if (pane_->toPlainText() != text)
        pane_->setPlainText(text);
    const std::string_view pane = log_.PaneText();
    QTextCursor cursor = pane_->textCursor();
    cursor.setPosition(static_cast<int>(ToDisplay(pane.substr(0, log_.SelectionStart())).size()));
    cursor.setPosition(static_cast<int>(ToDisplay(pane.substr(0, log_.SelectionEnd())).size()),
                       QTextCursor::KeepAnchor);
    pane_->setTextCursor(cursor);
    pane_->ensureCursorVisible();  // after a show the caret stands at the start: the first lines
                                   // show
}

void CConsoleDialog::OpenFile() {
    if (IsBusy())
        return;
    Capture();
    if (const std::optional<QString> path = ui::AskConfigFileName(this, ui::FileDialogKind::Open)) {
        const QString fileName = QFileInfo(*path).fileName();
        switch (ReadConfigFile(FileSystemPath(*path), image_).code()) {
            case ReadResult::Accepted:
                log_.SetLogString("Otwarto konfigurację z pliku: " + ToUtf8(fileName) + "\r\n");
                break;
            case ReadResult::Rejected:
                // The image in memory is kept; only the box tells of the damaged file.
                ui::ShowMessageBox(this, QStringLiteral("Niewłaściwy format pliku !"));
                break;
            case ReadResult::NotOpened:
                break;
        }
    }
    Show();
}

void CConsoleDialog::SaveFile() {
    if (IsBusy())
        return;
    const std::optional<QString> path = ui::AskConfigFileName(this, ui::FileDialogKind::Save);
    if (!path)
        return;
    const QString fileName = QFileInfo(*path).fileName();
    if (!WriteConfigFile(FileSystemPath(*path), image_).ok()) {
        ui::ShowMessageBox(this, QStringLiteral("Nie można zapisać pliku !"));
        return;
    }
    log_.AppendToLogString("Zapisano konfigurację do pliku: " + ToUtf8(fileName) + "\r\n");
    Show();
}

void CConsoleDialog::Exit() {
    if (IsBusy())
        return;
    Capture();
    accept();
}

void CConsoleDialog::ReadFromModule() {
    StartOperation(Operation::Read);
}

void CConsoleDialog::SendToModule() {
    StartOperation(Operation::Send);
}

void CConsoleDialog::QueryVersion() {
    StartOperation(Operation::Version);
}

void CConsoleDialog::OpenEditor(EditorKind kind) {
    if (IsBusy())
        return;
    Capture();
    RunEditor(kind, image_, this);
}

void CConsoleDialog::SelectPort(int number) {
    if (IsBusy() || number < 1 || number > static_cast<int>(portRadios_.size()))
        return;
    Capture();
    selectedPort_ = number;
    log_.SetLogString("Wybrano port COM" + std::to_string(number) + "\r\n");
    for (std::size_t i = 0; i < portItems_.size(); ++i) {
        portItems_[i]->setChecked(static_cast<int>(i) + 1 == number);
    }
    portRadioIndex_ = number - 1;
    Show();
}

void CConsoleDialog::ShowAbout() {
    if (IsBusy())
        return;
    CAboutDialog about(this);
    about.exec();
}

void CConsoleDialog::StartOperation(Operation operation) {
    if (IsBusy())
        return;
    const PortName port = PortForNumber(selectedPort_);
    // The worker works on a copy; the window takes it over when the operation has ended.
    auto image = std::make_shared<ConfigImage>(image_);
    ModuleOperationRunner::Job job;
    switch (operation) {
        case Operation::Read:
            job = [read = operations_.read, image, port,
                   dump = argumentText_.find(kEepromOption) !=
                          std::string::npos](OperationEvents& events) {
                const ModuleRead result = read(*image, port, events);
                if (!result.result.ok())
                    return;
                *image = result.image;
                if (dump)
                    (void)WriteEepromDump(*image, events);  // a failure is in the log
            };
            break;
        case Operation::Send:
            job = [send = operations_.send, image, port](OperationEvents& events) {
                send(*image, port, events);
            };
            break;
        case Operation::Version:
            job = [version = operations_.version, port](OperationEvents& events) {
                version(port, events);
            };
            break;
    }
    operationImage_ = image;
    operationChangesImage_ = operation != Operation::Version;
    SetBusy(true);
    runner_->Start(std::move(job));
}

void CConsoleDialog::OnOperationFinished() {
    if (operationChangesImage_ && operationImage_)
        image_ = *operationImage_;
    operationImage_.reset();
    SetBusy(false);
    emit operationFinished();
}

void CConsoleDialog::SetBusy(bool busy) {
    if (busy)
        focusBeforeOperation_ = focusWidget();
    // Buttons and radio buttons wait; the pane stays readable and scrollable.
    if (busy) {
        lockedButtons_.clear();
        for (QAbstractButton* button : client_->findChildren<QAbstractButton*>()) {
            if (!button->isEnabled())
                continue;
            button->setEnabled(false);
            lockedButtons_.push_back(button);
        }
    } else {
        for (QAbstractButton* button : lockedButtons_)
            button->setEnabled(true);
        lockedButtons_.clear();
    }
    menuBar_->setEnabled(!busy);
    progressBar_->setRange(0, 0);  // busy until the first report
    progressBar_->setVisible(busy);
    if (busy) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
        if (focusBeforeOperation_)
            focusBeforeOperation_->setFocus();
    }
}

void CConsoleDialog::keyPressEvent(QKeyEvent* event) {
    event->accept();
    if (IsBusy())
        return;
    switch (event->key()) {
        case Qt::Key_Escape:
            return;  // never closes the window
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Reaches the window only when no push button has the focus: the hidden default
            // button's OK command.
            Exit();
            return;
        default:
            break;
    }
    const QWidget* focus = focusWidget();
    if (focus == nullptr || focus == this)
        ShowAlways();  // a key for the window itself
    event->ignore();
}

void CConsoleDialog::closeEvent(QCloseEvent* event) {
    if (IsBusy()) {
        event->ignore();  // the close box waits for the operation
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace telikon
