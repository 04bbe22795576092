#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "OperationEvents.h"

class QThread;

namespace telikon {

// Runs one module operation at a time on a worker thread and brings everything it reports to
// the GUI thread, in the order it was reported: log texts and progress as queued signals, and
// message boxes as a request that the worker waits on until the GUI has shown and the user has
// dismissed the box. The GUI thread never waits for the worker.
class ModuleOperationRunner : public QObject {
    Q_OBJECT

  public:
    // The work of one operation; it runs on the worker thread and reports through `events`.
    using Job = std::function<void(OperationEvents& events)>;

    explicit ModuleOperationRunner(QObject* parent = nullptr);
    // Waits for a running operation; its outstanding message boxes are dropped.
    ~ModuleOperationRunner() override;

    bool IsRunning() const { return thread_ != nullptr; }
    // Starts `job`; false (and nothing started) while another operation runs.
    bool Start(Job job);

  signals:
    void logStarted(telikon::LogStart how);
    void logText(const QString& text);
    void progress(int done, int total);
    // Connect directly: the slot must show the box modally and return when it was dismissed.
    void alertRequested(const QString& text);
    // The job has returned; emitted after everything it reported.
    void finished();

  private:
    class WorkerEvents;
    struct Gate {
        std::mutex mutex;
        bool abandoned = false;
    };

    void OnThreadFinished();

    QThread* thread_ = nullptr;
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

}  // namespace telikon
