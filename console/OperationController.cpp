/*
 * Wires a ModuleOperationRunner to the window. The runner's log and finished signals are passed on
 * as the controller's own, progress reports drive the progress bar, and alerts become the window's
 * message boxes. Lock(true) disables input before an operation, and Lock(false) re-enables only
 * what Lock(true) disabled.
 */
#include "OperationController.h"

#include <QAbstractButton>
#include <QMenuBar>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>

#include "MessageBox.h"
#include "ModuleOperationRunner.h"

namespace telikon {

OperationController::OperationController(QWidget* window, QWidget* client, QMenuBar* menuBar,
                                         QProgressBar* progressBar)
    : QObject(window),
      window_(window),
      client_(client),
      menuBar_(menuBar),
      progressBar_(progressBar),
      runner_(new ModuleOperationRunner(this)) {
    connect(runner_, &ModuleOperationRunner::logStarted, this, &OperationController::logStarted);
    connect(runner_, &ModuleOperationRunner::logText, this, &OperationController::logText);
    connect(runner_, &ModuleOperationRunner::progress, this, [this](int done, int total) {
        // The range is at least 1, so a total of 0 does not leave the bar in its busy 0..0 mode.
        // Done is capped at total: done 12 of total 10 shows as full.
        progressBar_->setRange(0, std::max(total, 1));
        progressBar_->setValue(std::min(done, total));
    });
    // This must be a direct connection because the worker stays blocked until this slot returns,
    // so the box has to be shown and dismissed here.
    connect(
        runner_, &ModuleOperationRunner::alertRequested, this,
        [this](const QString& text) { ui::ShowMessageBox(window_, text); }, Qt::DirectConnection);
    connect(runner_, &ModuleOperationRunner::finished, this, &OperationController::finished);
}

OperationController::~OperationController() {
    delete runner_;
}

bool OperationController::IsBusy() const {
    return runner_->IsRunning();
}

bool OperationController::Start(OperationJob job) {
    return runner_->Start(std::move(job));
}

void OperationController::Lock(bool locked) {
    // Buttons and radio buttons wait; the pane stays readable and scrollable.
    if (locked) {
        focusBefore_ = window_->focusWidget();
        lockedButtons_.clear();
        // Only buttons that are enabled now are disabled and remembered, so unlocking never
        // enables a button that was already off before the operation.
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
    // A 0..0 range shows the indeterminate busy bar until the first progress report sets a real
    // range.
    progressBar_->setRange(0, 0);  // busy until the first report
    progressBar_->setVisible(locked);
    if (locked) {
        window_->setCursor(Qt::BusyCursor);
    } else {
        window_->unsetCursor();
        // focusBefore_ is a QPointer, so a widget deleted during the operation reads as null and
        // is skipped.
        if (focusBefore_)
            focusBefore_->setFocus();
    }
}

}  // namespace telikon
