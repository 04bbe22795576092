#include "OperationWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace telikon {
namespace {

using namespace std::chrono_literals;

// The window's message queue: the worker's wakes are posted here, and the test's thread, as the
// window's, waits for them.
class Mailbox {
  public:
    void Post() {
        std::lock_guard lock(mutex_);
        ++posted_;
        ++pending_;
        fromWindowThread_ |= std::this_thread::get_id() == windowThread_;
        arrived_.notify_one();
    }
    // False when nothing came in time.
    bool Wait() {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, 5s, [this] { return pending_ > 0; })) {
            return false;
        }
        --pending_;
        return true;
    }
    int Posted() {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    bool PostedFromWindowThread() {
        std::lock_guard lock(mutex_);
        return fromWindowThread_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int posted_ = 0;
    int pending_ = 0;
    bool fromWindowThread_ = false;
    const std::thread::id windowThread_ = std::this_thread::get_id();
};

// What reached the window, one line per report.
class Recorder final : public OperationReceiver {
  public:
    std::vector<std::string> seen;
    std::function<void()> whileAlertShows;

    void OperationLogStarted(LogStart how) override {
        seen.push_back(how == LogStart::Cleared ? "start cleared" : "start replacing");
    }
    void OperationLogText(std::string_view text) override { seen.push_back("text " + Str(text)); }
    void OperationProgress(int done, int total) override {
        seen.push_back("progress " + std::to_string(done) + "/" + std::to_string(total));
    }
    void OperationAlert(std::string_view text) override {
        seen.push_back("alert " + Str(text));
        if (whileAlertShows) {
            whileAlertShows();
        }
    }
    void OperationEnded() override { seen.push_back("ended"); }

  private:
    static std::string Str(std::string_view text) { return std::string(text); }
};

class OperationWorkerTest : public ::testing::Test {
  protected:
    // The window's loop: drains at each wake until the job's end has come.
    void RunToEnd() {
        do {
            ASSERT_TRUE(mailbox_.Wait()) << "the worker did not wake the window";
        } while (!worker_->Drain(recorder_));
    }

    Mailbox mailbox_;
    Recorder recorder_;
    std::unique_ptr<OperationWorker> worker_ =
        std::make_unique<OperationWorker>([this] { mailbox_.Post(); });
};

TEST_F(OperationWorkerTest, ReportsReachTheWindowInOrderAtItsWakesAndTheWorkerServesAgain) {
    const OperationJob job = [](OperationEvents& events) {
        events.LogStarted(LogStart::Cleared);
        events.LogText("Otwarcie portu COM1\r\n");
        events.Progress(3, 10);
        events.Step({OperationStep::Kind::Connecting});  // not the window's
        events.LogText("Zapis bloku 1...\r\n");
        events.Progress(10, 10);
    };
    const std::vector<std::string> expected{
        "start cleared",  "text Otwarcie portu COM1\r\n",
        "progress 3/10",  "text Zapis bloku 1...\r\n",
        "progress 10/10", "ended",
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        recorder_.seen.clear();
        const int postedBefore = mailbox_.Posted();
        ASSERT_TRUE(worker_->Start(job));
        EXPECT_TRUE(worker_->IsRunning());
        EXPECT_FALSE(worker_->Start([](OperationEvents&) { FAIL() << "a second job ran"; }));
        RunToEnd();
        EXPECT_EQ(recorder_.seen, expected);
        EXPECT_FALSE(worker_->IsRunning());
        // Woken once for what was queued before the window came, never once per report.
        EXPECT_GE(mailbox_.Posted() - postedBefore, 1);
        EXPECT_LE(mailbox_.Posted() - postedBefore, static_cast<int>(expected.size()));
    }
    EXPECT_FALSE(mailbox_.PostedFromWindowThread());
    EXPECT_FALSE(worker_->Drain(recorder_));  // a late wake finds nothing
}

TEST_F(OperationWorkerTest, AnAlertHoldsTheWorkerUntilTheWindowHasShownIt) {
    std::atomic<bool> dismissed = false;
    std::atomic<bool> returnedBeforeDismissed = false;
    ASSERT_TRUE(worker_->Start([&](OperationEvents& events) {
        events.LogText("Otwarcie portu COM1\r\n");
        events.Alert("Brak połączenia.");
        returnedBeforeDismissed = !dismissed;
        events.LogText("Brak połączenia z modułem.\r\n");
    }));
    Recorder nested;
    recorder_.whileAlertShows = [&] {
        // The box's own event loop drains again: the worker is waiting, so nothing has come.
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(worker_->Drain(nested));
        dismissed = true;
    };
    RunToEnd();
    EXPECT_EQ(recorder_.seen,
              (std::vector<std::string>{"text Otwarcie portu COM1\r\n", "alert Brak połączenia.",
                                        "text Brak połączenia z modułem.\r\n", "ended"}));
    EXPECT_TRUE(nested.seen.empty());
    EXPECT_FALSE(returnedBeforeDismissed);
}

// The window goes away while the worker waits on a box it has not shown: the worker is let go,
// runs to its end unheard, and is waited for.
TEST_F(OperationWorkerTest, DestroyingReleasesAWaitingAlertAndDropsWhatComesAfter) {
    std::promise<void> asking;
    std::future<void> asked = asking.get_future();
    std::atomic<bool> ended = false;
    ASSERT_TRUE(worker_->Start([&](OperationEvents& events) {
        events.Alert("Brak połączenia.");
        events.LogText("Brak połączenia z modułem.\r\n");
        events.Alert("Brak połączenia.");
        std::this_thread::sleep_for(20ms);  // the job still runs when the window is gone
        ended = true;
    }));
    ASSERT_TRUE(mailbox_.Wait());  // the first alert is queued and the worker waits on it
    worker_.reset();
    EXPECT_TRUE(ended);
    EXPECT_EQ(mailbox_.Posted(), 1);
    EXPECT_TRUE(recorder_.seen.empty());
}

}  // namespace
}  // namespace telikon
