#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "OperationWorker.h"

class QAbstractButton;
class QMenuBar;
class QProgressBar;
class QWidget;

namespace telikon {

// The Qt side of the window's module operations: the worker wakes the window through a queued
// call and its reports are drained into `receiver` on the GUI thread. Meanwhile the window is
// locked: its buttons and menu take no input, the pane stays readable and a progress bar shows
// how far the operation has come.
class OperationController : public QObject {
    Q_OBJECT

  public:
    // `window` owns the focus; the buttons under `client` and `menuBar` are locked.
    OperationController(QWidget* window, QWidget* client, QMenuBar* menuBar,
                        QProgressBar* progressBar, OperationReceiver& receiver);

    bool IsBusy() const { return worker_.IsRunning(); }
    // Starts `job` on the worker; false (and nothing started) while another operation runs.
    bool Start(OperationJob job) { return worker_.Start(std::move(job)); }
    void Lock(bool locked);
    void ShowProgress(int done, int total);

  signals:
    // The job has returned, after everything it reported.
    void finished();

  private:
    QWidget* window_;
    QWidget* client_;
    QMenuBar* menuBar_;
    QProgressBar* progressBar_;
    OperationReceiver& receiver_;
    QPointer<QWidget> focusBefore_;
    std::vector<QAbstractButton*> lockedButtons_;
    // Last: a running job is waited for before the rest goes. A wake queued for this object is
    // dropped with it.
    OperationWorker worker_;
};

}  // namespace telikon
