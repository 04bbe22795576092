#include "OperationWorker.h"

#include <utility>

namespace telikon {

// What the job reports, as the worker queues it.
class OperationWorker::Events final : public OperationEvents {
  public:
    explicit Events(OperationWorker& worker) : worker_(worker) {}

    void LogStarted(LogStart how) override {
        Report report{Report::Kind::LogStarted};
        report.how = how;
        worker_.Queue(std::move(report));
    }
    void LogText(std::string_view text) override {
        worker_.Queue(Report{Report::Kind::LogText, std::string(text)});
    }
    void Progress(int done, int total) override {
        Report report{Report::Kind::Progress};
        report.done = done;
        report.total = total;
        worker_.Queue(std::move(report));
    }
    void Alert(std::string_view text) override { worker_.Alert(text); }

  private:
    OperationWorker& worker_;
};

OperationWorker::OperationWorker(std::function<void()> wake) : wake_(std::move(wake)) {}

OperationWorker::~OperationWorker() {
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    alertDismissed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool OperationWorker::Start(OperationJob job) {
    if (thread_.joinable()) {
        return false;
    }
    thread_ = std::thread([this, job = std::move(job)] {
        Events events(*this);
        job(events);
        Queue(Report{Report::Kind::Ended});
    });
    return true;
}

void OperationWorker::Queue(Report report) {
    std::lock_guard lock(mutex_);
    QueueLocked(std::move(report));
}

void OperationWorker::Alert(std::string_view text) {
    std::unique_lock lock(mutex_);
    QueueLocked(Report{Report::Kind::Alert, std::string(text)});
    alertShowing_ = !abandoned_;
    alertDismissed_.wait(lock, [this] { return !alertShowing_ || abandoned_; });
}

void OperationWorker::QueueLocked(Report report) {
    // Once the owner is going away nothing may reach it; the job runs on to its end unheard.
    if (abandoned_) {
        return;
    }
    queue_.push_back(std::move(report));
    // Woken under the lock: the destructor cannot slip in between the check and the wake.
    if (!woken_) {
        woken_ = true;
        wake_();
    }
}

bool OperationWorker::Drain(OperationReceiver& receiver) {
    bool ended = false;
    for (;;) {
        Report report;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) {
                woken_ = false;  // what comes from now on wakes the window again
                return ended;
            }
            report = std::move(queue_.front());
            queue_.pop_front();
        }
        switch (report.kind) {
            case Report::Kind::LogStarted:
                receiver.OperationLogStarted(report.how);
                break;
            case Report::Kind::LogText:
                receiver.OperationLogText(report.text);
                break;
            case Report::Kind::Progress:
                receiver.OperationProgress(report.done, report.total);
                break;
            case Report::Kind::Alert:
                // The box may run a nested event loop that drains again: it finds nothing, as
                // the worker waits for this box before it reports anything more.
                receiver.OperationAlert(report.text);
                {
                    std::lock_guard lock(mutex_);
                    alertShowing_ = false;
                }
                alertDismissed_.notify_all();
                break;
            case Report::Kind::Ended:
                thread_.join();  // returns at once: the job has returned
                receiver.OperationEnded();
                ended = true;
                break;
        }
    }
}

}  // namespace telikon
