#include "Station.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <thread>

#include "Checksum.h"
#include "Cp1250.h"
#include "ImageAsSent.h"
#include "ModuleOperations.h"
#include "SerialLink.h"
#include "UtcClock.h"

namespace telikon::station {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kProbePause{300};
constexpr milliseconds kReopenPause{1000};
constexpr milliseconds kNoUnitPause{500};
// How late at most a probe notices that the station's work is over.
constexpr milliseconds kProbeCutSlice{10};
// A module counts as taken off after this many probes in a row go unanswered: one lost reply
// must not start the next unit on a module still in place.
constexpr int kMissesForRemoval = 2;

// What may cut a port's operation short, shared by the port's loop and its link's port.
struct PortCut {
    const std::atomic<int>* interrupts = nullptr;
    Clock* clock = nullptr;
    // While the loop probes for a module: true once the probe is of no more use (the work is
    // over). A unit being sent or verified is never cut by it.
    std::atomic<bool> probing{false};
    std::function<bool()> probeUseless;

    bool Interrupted() const { return interrupts != nullptr && interrupts->load() >= 2; }
    bool ProbeCut() const { return probing.load() && probeUseless(); }
};

// A port that the second Ctrl-C cuts off: every write fails and every read returns at once, so
// an operation under way ends within a moment. A probe's reply is read in slices, so that the
// end of the work cuts the probe within one, rather than when the reply's wait runs out.
class InterruptiblePort final : public SerialPort {
  public:
    InterruptiblePort(std::unique_ptr<SerialPort> inner, const PortCut& cut)
        : inner_(std::move(inner)), cut_(cut) {}

    PortOpenError Open(const std::string& device) override { return inner_->Open(device); }
    bool ReadSettings() override { return inner_->ReadSettings(); }
    bool WriteLineSettings(const LineSettings& settings) override {
        return inner_->WriteLineSettings(settings);
    }
    bool SetModemLines(bool dtr, bool rts) override { return inner_->SetModemLines(dtr, rts); }
    bool WriteByte(std::uint8_t value, milliseconds limit) override {
        return !Cut() && inner_->WriteByte(value, limit);
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t count, milliseconds timeout) override {
        if (Cut()) {
            return 0;
        }
        if (!cut_.probing.load()) {
            return inner_->Read(buffer, count, timeout);
        }
        Clock& clock = *cut_.clock;
        const std::int64_t deadlineUs = clock.NowUs() + timeout.count() * 1000;
        std::size_t received = 0;
        while (received < count && !Cut() && !cut_.ProbeCut()) {
            const std::int64_t sliceEndUs =
                std::min(deadlineUs, clock.NowUs() + kProbeCutSlice.count() * 1000);
            const std::int64_t sliceUs = sliceEndUs - clock.NowUs();
            if (sliceUs <= 0) {
                break;
            }
            received += inner_->Read(buffer + received, count - received,
                                     milliseconds((sliceUs + 999) / 1000));
            // A read that ended before its time without all it asked for: the device is gone.
            if (received < count && clock.NowUs() < sliceEndUs) {
                break;
            }
        }
        return received;
    }
    void Close() override { inner_->Close(); }

  private:
    bool Cut() const { return cut_.Interrupted(); }

    std::unique_ptr<SerialPort> inner_;
    const PortCut& cut_;
};

// Tells the display how one port stands, stamped with the moment each state began. A state
// reported again unchanged (a module still waiting for a unit) keeps its first moment, so that a
// window can say for how long.
class PortReporter {
  public:
    PortReporter(StationDisplay& display, Clock& clock, std::size_t index, std::string label)
        : display_(display), clock_(clock), index_(index), label_(std::move(label)) {}

    void Show(PortState state) {
        state.port = label_;
        state.beganUs = last_.beganUs;
        if (!reported_ || state != last_) {
            state.beganUs = clock_.NowUs();
        }
        last_ = std::move(state);
        reported_ = true;
        display_.Show(index_, last_);
    }

  private:
    StationDisplay& display_;
    Clock& clock_;
    std::size_t index_;
    std::string label_;
    PortState last_;
    bool reported_ = false;
};

// The events of a unit's send and read-back as the station shows them: where the send stands,
// and the first alert as the reason of a failure. Nobody is there to dismiss an alert: it only
// counts.
class UnitEvents final : public OperationEvents {
  public:
    UnitEvents(PortReporter& reporter, std::string unit)
        : reporter_(reporter), unit_(std::move(unit)) {}

    // From here on the steps are the read-back's, shown as one: "verifying".
    void ReadingBack() {
        readingBack_ = true;
        Show(PortPhase::Verifying);
    }

    void LogStarted(LogStart) override {}
    void LogText(std::string_view) override {}
    void Step(const OperationStep& step) override {
        if (readingBack_) {
            return;
        }
        using Kind = OperationStep::Kind;
        switch (step.kind) {
            case Kind::Connecting:
                Show(PortPhase::Connecting);
                break;
            case Kind::WritingBlock:
                Show(PortPhase::WritingBlock, step.block, step.attempt);
                break;
            case Kind::Restarting:
                Show(PortPhase::Restarting);
                break;
            case Kind::BlockVerified:
            case Kind::BlockRetried:
            case Kind::ReadingBlock:
            case Kind::BlockRead:
                break;
        }
    }
    void Alert(std::string_view text) override {
        if (firstAlert_.empty()) {
            firstAlert_ = text;
        }
    }
    const std::string& FirstAlert() const { return firstAlert_; }

  private:
    void Show(PortPhase phase, int block = 0, int blockAttempt = 0) {
        reporter_.Show(
            {.phase = phase, .unit = unit_, .block = block, .blockAttempt = blockAttempt});
    }

    PortReporter& reporter_;
    std::string unit_;
    std::string firstAlert_;
    bool readingBack_ = false;
};

// Alerts of the probes (a settings failure, "Write error") are of no use to the operator.
class SilentEvents final : public OperationEvents {
  public:
    void LogStarted(LogStart) override {}
    void LogText(std::string_view) override {}
    void Alert(std::string_view) override {}
};

class PortLoop {
  public:
    PortLoop(const StationSetup& setup, StationWork& work, std::size_t index)
        : setup_(setup),
          work_(work),
          port_(setup.ports[index]),
          reporter_(*setup.display, *setup.clock, index, port_.label),
          link_(
              [this] {
                  return std::make_unique<InterruptiblePort>(
                      setup_.portFactory ? setup_.portFactory() : MakeSystemSerialPort(), cut_);
              },
              *setup.clock) {
        cut_.interrupts = setup.interrupts;
        cut_.clock = setup.clock;
        cut_.probeUseless = [this] { return Ending(); };
    }

    void Run() {
        while (!Ending()) {
            reporter_.Show({.phase = PortPhase::WaitingForModule});
            if (!WaitForModule(/*present=*/true)) {
                break;
            }
            const UnitRow* unit = work_.Take();
            // An answer that had to wait for a unit is old news: the send asks the module again.
            const bool answerFresh = unit != nullptr;
            // Every unit left may be on another port now; one may still come back failed.
            while (unit == nullptr && !Ending()) {
                ShowModuleReady();
                work_.WaitForChange(kNoUnitPause);
                unit = work_.Take();
            }
            if (unit == nullptr) {
                break;
            }
            Program(*unit, answerFresh);
            setup_.display->Tally(work_.Tally());
            if (!WaitForModule(/*present=*/false)) {
                break;
            }
        }
        link_.Close();
        reporter_.Show({.phase = Interrupts() >= 1 ? PortPhase::Stopped : PortPhase::Finished});
    }

  private:
    int Interrupts() const { return setup_.interrupts != nullptr ? setup_.interrupts->load() : 0; }
    bool Ending() const { return Interrupts() >= 1 || work_.AllDone(); }
    // A module answers but no unit can be taken: why not.
    void ShowModuleReady() {
        const std::optional<WorkHoldup> holdup = work_.Holdup();
        if (!holdup) {
            reporter_.Show({.phase = PortPhase::NoUnitWaiting});
            return;
        }
        reporter_.Show({.phase = holdup->journalAway ? PortPhase::JournalUnreachable
                                                     : PortPhase::RecordingKept,
                        .message = holdup->reason,
                        .attemptsKept = holdup->attemptsKept});
    }

    // Probes until a module answers (`present`) or has stopped answering; false when the
    // station ends meanwhile. A module that answered leaves the link open, its answer in
    // `answer_`, so that the send can go on from it.
    bool WaitForModule(bool present) {
        cut_.probing = true;
        const bool found = ProbeForModule(present);
        cut_.probing = false;
        return found;
    }

    bool ProbeForModule(bool present) {
        int misses = 0;
        while (!Ending()) {
            if (!link_.IsOpen()) {
                if (const OpenStatus opened = link_.Open(port_, silent_); !opened.ok()) {
                    std::string reason = opened.reason();
                    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) {
                        reason.pop_back();
                    }
                    reporter_.Show(
                        {.phase = PortPhase::PortNotOpened, .message = std::move(reason)});
                    link_.Pause(kReopenPause);
                    continue;
                }
            }
            link_.RequestVersion(answer_);
            const bool answered = !link_.IsPending() && SerialLink::IsModuleReply(answer_);
            misses = answered ? 0 : misses + 1;
            if (present ? answered : misses >= kMissesForRemoval) {
                return true;
            }
            work_.WaitForChange(kProbePause);
        }
        return false;
    }

    void Program(const UnitRow& row, bool answerFresh) {
        Attempt attempt;
        attempt.unit = row.unit;
        attempt.port = port_.label;
        attempt.device = port_.device;
        if (setup_.describe) {
            if (const auto description = setup_.describe(port_.device)) {
                attempt.byId = description->byId.value_or("");
                attempt.adapterSerial = description->serial.value_or("");
            }
        }
        ConfigImage image = ImageForUnit(setup_.templateImage, row);
        attempt.checksum = SentChecksum(image);
        attempt.image = ImageAsSent(image);
        attempt.startedAt = UtcNow();

        UnitEvents events(reporter_, row.unit);
        const OperationResult sent = answerFresh
                                         ? SendConfiguration(link_, image, port_, answer_, events)
                                         : SendConfiguration(link_, image, port_, events);
        attempt.version = Cp1250ToUtf8(sent.moduleReply);
        if (sent.ok()) {
            events.ReadingBack();
            Verify(image, events, attempt);
        } else {
            attempt.outcome = OutcomeOfFailure(sent.failure);
            attempt.message = events.FirstAlert().empty() ? sent.message : events.FirstAlert();
        }
        if (Interrupts() >= 2 && attempt.outcome != UnitOutcome::Programmed) {
            attempt.outcome = UnitOutcome::Interrupted;
            attempt.message = "stopped by the operator";
        }
        attempt.finishedAt = UtcNow();

        const bool recorded = work_.Finish(row, attempt);
        PortPhase ended = PortPhase::Failed;
        if (attempt.outcome == UnitOutcome::Programmed) {
            ended = PortPhase::Done;
        } else if (attempt.outcome == UnitOutcome::Interrupted) {
            ended = PortPhase::Interrupted;
        }
        reporter_.Show({.phase = ended,
                        .unit = row.unit,
                        .outcome = attempt.outcome,
                        .message = attempt.message,
                        .onlyKept = !recorded});
    }

    // Reads the module back after its restart: every byte the send wrote and the read covers
    // must be what was sent.
    void Verify(const ConfigImage& sent, OperationEvents& events, Attempt& attempt) {
        const ModuleRead read = ReadConfiguration(link_, ConfigImage{}, port_, events);
        if (!read.result.ok()) {
            attempt.outcome = OutcomeOfFailure(read.result.failure);
            attempt.message = "read-back after the restart: " + read.result.message;
            return;
        }
        if (const auto i = FirstSentAndReadBackDifference(read.image, sent)) {
            attempt.outcome = UnitOutcome::ReadBackDiffers;
            char text[96];
            std::snprintf(text, sizeof text, "after the restart byte %zu reads %02X, %02X was sent",
                          *i, read.image[*i], sent[*i]);
            attempt.message = text;
            return;
        }
        attempt.outcome = UnitOutcome::Programmed;
    }

    const StationSetup& setup_;
    StationWork& work_;
    PortName port_;
    PortReporter reporter_;
    PortCut cut_;
    SerialLink link_;
    VersionReply answer_{};  // the last probe's
    SilentEvents silent_;
};

}  // namespace

std::string SentChecksum(ConfigImage image) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X",
                  static_cast<unsigned>(ComputeImageChecksum(ImageAsSent(image))));
    return text;
}

StationSummary RunStation(const StationSetup& setup) {
    StationSummary summary;
    StationWork& work = *setup.work;
    setup.display->Tally(work.Tally());
    {
        std::vector<std::unique_ptr<PortLoop>> loops;
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < setup.ports.size(); ++i) {
            loops.push_back(std::make_unique<PortLoop>(setup, work, i));
        }
        for (auto& loop : loops) {
            threads.emplace_back([&loop] { loop->Run(); });
        }
    }  // the threads join here
    summary.recorded = work.Close();
    summary.counts = work.Tally();
    summary.interrupted = setup.interrupts != nullptr && setup.interrupts->load() >= 1;
    setup.display->Tally(summary.counts);
    return summary;
}

}  // namespace telikon::station
