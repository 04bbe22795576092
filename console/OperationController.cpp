#include "OperationController.h"

#include <QAbstractButton>
#include <QMenuBar>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>

#include "MessageBox.h"
#include "ModuleOperationRunner.h"
#include "ModuleOperations.h"

namespace telikon {

OperationController::OperationController(QWidget* window, QWidget* client, QMenuBar* menuBar,
                                         QProgressBar* progressBar)
    : QObject(window),
      window_(window),
      client_(client),
      menuBar_(menuBar),
      progressBar_(progressBar),
      operations_(SerialModuleOperations()),
      runner_(new ModuleOperationRunner(this)) {
    connect(runner_, &ModuleOperationRunner::logStarted, this, &OperationController::logStarted);
    connect(runner_, &ModuleOperationRunner::logText, this, &OperationController::logText);
    connect(runner_, &ModuleOperationRunner::progress, this, [this](int done, int total) {
        progressBar_->setRange(0, std::max(total, 1));
        progressBar_->setValue(std::min(done, total));
    });
    connect(
        runner_, &ModuleOperationRunner::alertRequested, this,
        [this](const QString& text) { ui::ShowMessageBox(window_, text); }, Qt::DirectConnection);
    connect(runner_, &ModuleOperationRunner::finished, this, &OperationController::OnFinished);
}

OperationController::~OperationController() {
    delete runner_;
}

bool OperationController::IsBusy() const {
    return runner_->IsRunning();
}

bool OperationController::Start(ModuleOperation operation, const ConfigImage& image,
                                const PortName& port, bool dumpEeprom) {
    if (IsBusy())
        return false;
    // The worker works on a copy; the window takes it over when the operation has ended.
    auto copy = std::make_shared<ConfigImage>(image);
    auto outcome = std::make_shared<OperationResult>();
    ModuleOperationRunner::Job job;
    switch (operation) {
        case ModuleOperation::Read:
            job = [read = operations_.read, copy, outcome, port,
                   dumpEeprom](OperationEvents& events) {
                const ModuleRead result = read(*copy, port, events);
                *outcome = result.result;
                if (!result.result.ok())
                    return;
                *copy = result.image;
                if (dumpEeprom)
                    (void)WriteEepromDump(*copy, events);  // a failure is in the log
            };
            break;
        case ModuleOperation::Send:
            job = [send = operations_.send, copy, outcome, port](OperationEvents& events) {
                *outcome = send(*copy, port, events);
            };
            break;
        case ModuleOperation::Version:
            job = [version = operations_.version, outcome, port](OperationEvents& events) {
                *outcome = version(port, events);
            };
            break;
    }
    image_ = copy;
    result_ = outcome;
    changesImage_ = operation != ModuleOperation::Version;
    Lock(true);
    return runner_->Start(std::move(job));
}

void OperationController::OnFinished() {
    if (changesImage_ && image_)
        emit imageTakenOver(*image_);
    image_.reset();
    const OperationResult result = result_ ? *result_ : OperationResult{};
    result_.reset();
    Lock(false);
    emit finished(result);
}

void OperationController::Lock(bool locked) {
    // Buttons and radio buttons wait; the pane stays readable and scrollable.
    if (locked) {
        focusBefore_ = window_->focusWidget();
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
    menuBar_->setEnabled(!locked);
    progressBar_->setRange(0, 0);  // busy until the first report
    progressBar_->setVisible(locked);
    if (locked) {
        window_->setCursor(Qt::BusyCursor);
    } else {
        window_->unsetCursor();
        if (focusBefore_)
            focusBefore_->setFocus();
    }
}

}  // namespace telikon
