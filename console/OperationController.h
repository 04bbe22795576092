#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "ConfigImage.h"
#include "ModuleOperationSet.h"
#include "OperationEvents.h"
#include "OperationResult.h"
#include "PortName.h"

class QAbstractButton;
class QMenuBar;
class QProgressBar;
class QWidget;

namespace telikon {

class ModuleOperationRunner;

enum class ModuleOperation { Read, Send, Version };

// Runs the window's module operations one at a time in the background and keeps the window
// locked meanwhile: its buttons and menu take no input, the pane stays readable, a progress bar
// shows how far the operation has come, and its alerts come up as the window's message boxes.
// The log texts go to whoever connects to logStarted and logText; the image the operation worked
// on comes back through imageTakenOver.
class OperationController : public QObject {
    Q_OBJECT

  public:
    // `window` owns the boxes and the focus; the buttons under `client` and `menuBar` are locked.
    OperationController(QWidget* window, QWidget* client, QMenuBar* menuBar,
                        QProgressBar* progressBar);
    // Ends a running operation before the window it reports to goes away.
    ~OperationController() override;

    bool IsBusy() const;
    // Replaces the module operations (the serial ones by default).
    void SetOperations(ModuleOperationSet operations) { operations_ = std::move(operations); }

    // Starts `operation` on a copy of `image`; a read with `dumpEeprom` also writes eeprom.bin
    // when it is complete. False (and nothing started) while another operation runs.
    bool Start(ModuleOperation operation, const ConfigImage& image, const PortName& port,
               bool dumpEeprom);

  signals:
    void logStarted(telikon::LogStart how);
    void logText(const QString& text);
    // A read or a send has ended: the image as the operation left it (a failed read: unchanged).
    void imageTakenOver(const telikon::ConfigImage& image);
    // The operation has ended, after everything it reported, with what it ended with.
    void finished(const telikon::OperationResult& result);

  private:
    void OnFinished();
    void Lock(bool locked);

    QWidget* window_;
    QWidget* client_;
    QMenuBar* menuBar_;
    QProgressBar* progressBar_;
    ModuleOperationSet operations_;
    ModuleOperationRunner* runner_;
    std::shared_ptr<ConfigImage> image_;  // the copy the running operation works on
    // Written by the worker, read here once the runner has finished.
    std::shared_ptr<OperationResult> result_;
    bool changesImage_ = false;
    QPointer<QWidget> focusBefore_;
    std::vector<QAbstractButton*> lockedButtons_;
};

}  // namespace telikon
