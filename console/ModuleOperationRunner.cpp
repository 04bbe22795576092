#include "ModuleOperationRunner.h"

#include <QCoreApplication>
#include <QThread>
#include <future>

namespace telikon {

// What the operation reports, as the worker hands it on to the GUI thread.
class ModuleOperationRunner::WorkerEvents final : public OperationEvents {
  public:
    WorkerEvents(ModuleOperationRunner* runner, std::shared_ptr<Gate> gate)
        : runner_(runner), gate_(std::move(gate)) {}

    void LogStarted(LogStart how) override { emit runner_->logStarted(how); }
    void LogText(std::string_view text) override {
        emit runner_->logText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    void Progress(int done, int total) override { emit runner_->progress(done, total); }

    void Alert(std::string_view text) override {
        auto shown = std::make_shared<std::promise<void>>();
        std::future<void> dismissed = shown->get_future();
        {
            // Under the gate's lock the runner cannot be torn down between the check and the post.
            std::lock_guard lock(gate_->mutex);
            if (gate_->abandoned)
                return;
            // The request holds the only reference to the promise: dropping it unshown breaks
            // the promise, which releases the wait below.
            QMetaObject::invokeMethod(
                runner_,
                [runner = runner_, shown = std::move(shown),
                 message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))] {
                    emit runner->alertRequested(message);
                    shown->set_value();
                },
                Qt::QueuedConnection);
        }
        // Returns when the box was dismissed, or when the request was dropped unshown (the
        // promise is then broken).
        dismissed.wait();
    }

  private:
    ModuleOperationRunner* runner_;
    std::shared_ptr<Gate> gate_;
};

ModuleOperationRunner::ModuleOperationRunner(QObject* parent) : QObject(parent) {
    qRegisterMetaType<LogStart>();
}

ModuleOperationRunner::~ModuleOperationRunner() {
    if (thread_ == nullptr)
        return;
    {
        std::lock_guard lock(gate_->mutex);
        gate_->abandoned = true;
    }
    // Drops box requests not yet shown, which releases a worker waiting on one.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    thread_->wait();
    delete thread_;
}

bool ModuleOperationRunner::Start(Job job) {
    if (thread_ != nullptr)
        return false;
    thread_ = QThread::create([this, job = std::move(job), gate = gate_] {
        WorkerEvents events(this, gate);
        job(events);
    });
    thread_->setObjectName(QStringLiteral("module-operation"));
    connect(thread_, &QThread::finished, this, &ModuleOperationRunner::OnThreadFinished,
            Qt::QueuedConnection);
    thread_->start();
    return true;
}

void ModuleOperationRunner::OnThreadFinished() {
    if (thread_ == nullptr)
        return;
    thread_->wait();  // returns at once: the thread has ended
    delete thread_;
    thread_ = nullptr;
    emit finished();
}

}  // namespace telikon
