#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "OperationEvents.h"

namespace telikon {

// The work of one module operation; it runs on the worker thread and reports through `events`.
using OperationJob = std::function<void(OperationEvents& events)>;

// What a worker's reports become on the window's thread, in the order the job made them.
class OperationReceiver {
  public:
    virtual ~OperationReceiver() = default;

    virtual void OperationLogStarted(LogStart how) = 0;
    virtual void OperationLogText(std::string_view text) = 0;
    virtual void OperationProgress(int done, int total) = 0;
    // Shows `text` in a modal box and returns once the user has dismissed it; the worker waits
    // until then.
    virtual void OperationAlert(std::string_view text) = 0;
    // The job has returned; nothing runs any more.
    virtual void OperationEnded() = 0;
};

// Runs one module operation at a time on a thread of its own and queues what it reports. The
// worker never calls the window: it calls `wake` (on the worker thread, so it must only ask the
// window's thread to come back, as a posted message or a queued call does), and the window
// drains the queue on its own thread. Only an alert makes the worker wait, until the window has
// shown it; the window's thread never waits for the worker while its job runs.
class OperationWorker {
  public:
    explicit OperationWorker(std::function<void()> wake);
    // Waits for a running job to return. Its alerts no longer wait, not even one already asked
    // for, and nothing more it reports is queued or woken for.
    ~OperationWorker();

    OperationWorker(const OperationWorker&) = delete;
    OperationWorker& operator=(const OperationWorker&) = delete;

    // On the window's thread: from Start until the end has been drained.
    bool IsRunning() const { return thread_.joinable(); }
    // Starts `job`; false (and nothing started) while another one runs.
    bool Start(OperationJob job);
    // On the window's thread: hands everything queued so far to `receiver`, in order. True when
    // the end of the job was among it.
    bool Drain(OperationReceiver& receiver);

  private:
    struct Report {
        enum class Kind { LogStarted, LogText, Progress, Alert, Ended };

        Report() = default;
        explicit Report(Kind kind, std::string text = {}) : kind(kind), text(std::move(text)) {}

        Kind kind = Kind::Ended;
        std::string text;
        LogStart how = LogStart::Cleared;
        int done = 0;
        int total = 0;
    };
    class Events;

    // On the worker thread. Alert waits until the report has been drained and shown.
    void Queue(Report report);
    void Alert(std::string_view text);
    void QueueLocked(Report report);

    std::function<void()> wake_;
    std::thread thread_;

    std::mutex mutex_;
    std::condition_variable alertDismissed_;
    std::deque<Report> queue_;
    bool woken_ = false;         // a drain is coming that will see what is queued
    bool alertShowing_ = false;  // the worker waits on an alert
    bool abandoned_ = false;     // the worker's owner is going away
};

}  // namespace telikon
