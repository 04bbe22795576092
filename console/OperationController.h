#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "ConsoleLogic.h"
#include "OperationEvents.h"

class QAbstractButton;
class QMenuBar;
class QProgressBar;
class QWidget;

namespace telikon {

class ModuleOperationRunner;

// The Qt side of the window's module operations: runs each job in the background, one at a
// time, and locks the window meanwhile: its buttons and menu take no input, the pane stays
// readable, a progress bar shows how far the operation has come, and its alerts come up as the
// window's message boxes. The log texts go to whoever connects to logStarted and logText.
class OperationController : public QObject {
    Q_OBJECT

  public:
    // `window` owns the boxes and the focus; the buttons under `client` and `menuBar` are locked.
    OperationController(QWidget* window, QWidget* client, QMenuBar* menuBar,
                        QProgressBar* progressBar);
    // Ends a running operation before the window it reports to goes away.
    ~OperationController() override;

    bool IsBusy() const;
    // Starts `job` on the worker; false (and nothing started) while another operation runs.
    bool Start(OperationJob job);
    void Lock(bool locked);

  signals:
    void logStarted(telikon::LogStart how);
    void logText(const QString& text);
    // The job has returned, after everything it reported.
    void finished();

  private:
    QWidget* window_;
    QWidget* client_;
    QMenuBar* menuBar_;
    QProgressBar* progressBar_;
    ModuleOperationRunner* runner_;
    QPointer<QWidget> focusBefore_;
    std::vector<QAbstractButton*> lockedButtons_;
};

}  // namespace telikon
