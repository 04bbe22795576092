/*
 * Builds the controller around its worker and locks or unlocks the window for an operation. The
 * worker's wake only posts a queued call back to this object's thread; there Drain hands the
 * reports to the receiver, and finished is emitted once Drain says the job has returned.
 * Lock(true) records the focus and disables only the buttons that were enabled, and Lock(false)
 * re-enables exactly those.
 */
#include "OperationController.h"

#include <QAbstractButton>
#include <QMenuBar>
#include <QProgressBar>
#include <QWidget>
#include <algorithm>

namespace telikon {

OperationController::OperationController(QWidget* window, QWidget* client, QMenuBar* menuBar,
                                         QProgressBar* progressBar, OperationReceiver& receiver)
    : QObject(window),
      window_(window),
      client_(client),
      menuBar_(menuBar),
      progressBar_(progressBar),
      receiver_(receiver),
      worker_([this] {
          // Queued, so draining and the receiver run on this object's thread, not the thread that
          // woke it.
          QMetaObject::invokeMethod(
              this,
              [this] {
                  if (worker_.Drain(receiver_)) {
                      emit finished();
                  }
              },
              Qt::QueuedConnection);
      }) {}

void OperationController::ShowProgress(int done, int total) {
    // A total of 0 would give the range 0..0, which the bar shows as busy; max turns it into 0..1.
    progressBar_->setRange(0, std::max(total, 1));
    progressBar_->setValue(std::min(done, total));
}

void OperationController::Lock(bool locked) {
    // Buttons and radio buttons wait; the pane stays readable and scrollable.
    if (locked) {
        focusBefore_ = window_->focusWidget();
        lockedButtons_.clear();
        for (QAbstractButton* button : client_->findChildren<QAbstractButton*>()) {
            // Buttons already off are left out of the list, so unlocking does not switch them on.
            if (!button->isEnabled()) {
                continue;
            }
            button->setEnabled(false);
            lockedButtons_.push_back(button);
        }
    } else {
        for (QAbstractButton* button : lockedButtons_) {
            button->setEnabled(true);
        }
        lockedButtons_.clear();
    }
    menuBar_->setEnabled(!locked);
    progressBar_->setRange(0, 0);  // busy until the first report
    progressBar_->setVisible(locked);
    if (locked) {
        window_->setCursor(Qt::BusyCursor);
    } else {
        window_->unsetCursor();
        // focusBefore_ is a QPointer: if that widget was deleted while locked it reads null and is
        // skipped.
        if (focusBefore_) {
            focusBefore_->setFocus();
        }
    }
}

}  // namespace telikon
