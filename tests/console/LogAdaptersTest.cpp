// The window and the command-line tool show one and the same log for every way an operation can
// end: both are fed the events of one run, and the pane must read as the tool's output does.

#include <QTest>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ConsoleLogModel.h"
#include "FakeModule.h"
#include "FakeSerialLine.h"
#include "ModuleOperations.h"
#include "SerialLink.h"
#include "TerminalEvents.h"
#include "TestRegistry.h"

using namespace telikon;
using testing::FakeClock;
using testing::FakeModule;
using testing::FakeSerialLine;

namespace {

// Hands every event to the window's log model and to the tool's terminal output alike.
class BothFrontEnds final : public OperationEvents {
  public:
    // Plain terminal output with no bar, so the stream holds only the log text and can be compared
    // with the pane. The pane starts with earlier text, so each outcome checks that
    // StartOperationLog drops it on the first line.
    BothFrontEnds() : terminal_(out, err, /*outIsTerminal=*/false, /*showBar=*/false) {
        pane.AppendToPane("text of an earlier command\r\n");
    }
    void LogStarted(LogStart how) override {
        pane.StartOperationLog(how);
        terminal_.LogStarted(how);
    }
    void LogText(std::string_view text) override {
        pane.AppendToPane(text);
        terminal_.LogText(text);
    }
    // One line per alert, so boxes can be compared with the tool's error stream.
    void Alert(std::string_view text) override {
        boxes += std::string(text) + "\n";
        terminal_.Alert(text);
    }

    ConsoleLogModel pane;
    std::string boxes;
    std::ostringstream out;
    std::ostringstream err;

  private:
    // Declared after out and err, so those streams are constructed before terminal_ receives them.
    cli::TerminalEvents terminal_;
};

// The pane ends lines with \r\n while the tool writes bare \n, so the pane text is stripped before
// comparing.
std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

// One way a run can end: arrange sets up the fake line or module, run performs the operation, and
// failure is the result expected.
struct Outcome {
    const char* name;
    std::function<void(FakeSerialLine&, FakeModule&)> arrange;
    std::function<OperationResult(SerialLink&, OperationEvents&)> run;
    OperationFailure failure;
};

}  // namespace

class LogAdaptersTest : public QObject {
    Q_OBJECT

  private slots:
    void windowAndToolShowTheSameLogForEveryOutcome() {
        const PortName port{"COM2", "/dev/fake"};
        ConfigImage image{};
        image.fill(0x5A);  // differs from the fake module's empty memory
        const auto send = [&](SerialLink& link, OperationEvents& events) {
            return SendConfiguration(link, image, port, events);
        };
        const auto read = [&](SerialLink& link, OperationEvents& events) {
            // Only the result is compared, so the read's other output is dropped.
            return ReadConfiguration(link, image, port, events).result;
        };
        const auto version = [&](SerialLink& link, OperationEvents& events) {
            return QueryModuleVersion(link, port, events);
        };
        const auto nothing = [](FakeSerialLine&, FakeModule&) {};
        const std::vector<Outcome> outcomes{
            {"send", nothing, send, OperationFailure::None},
            {"read", nothing, read, OperationFailure::None},
            {"version", nothing, version, OperationFailure::None},
            {"no port",
             [](FakeSerialLine& line, FakeModule&) {
                 line.openError = PortOpenError::PermissionDenied;
             },
             send, OperationFailure::PortNotOpened},
            {"no module", [](FakeSerialLine&, FakeModule& module) { module.silent = true; }, read,
             OperationFailure::NoConnection},
            {"block 2 never verifies",
             [](FakeSerialLine&, FakeModule& module) {
                 // The module stores no frame at that one address, so the send ends in
                 // OperationFailure::Verification.
                 module.storeWrite = [](const FakeModule::Frame& f) { return f.address != 128; };
             },
             send, OperationFailure::Verification},
            {"block 3 unreadable",
             [](FakeSerialLine&, FakeModule& module) {
                 // Drops the last byte of the reply for one address, so the read ends in
                 // OperationFailure::BlockRead.
                 module.bendRead = [](const FakeModule::Frame& f, std::vector<std::uint8_t> r) {
                     if (f.address == 490) {
                         r.pop_back();
                     }
                     return r;
                 };
             },
             read, OperationFailure::BlockRead},
            {"line gone in block 1",
             [](FakeSerialLine& line, FakeModule&) { line.hangUpAfter = 40; }, send,
             OperationFailure::WriteError},
            {"restart cut", [](FakeSerialLine& line, FakeModule&) { line.failingWrites = {311}; },
             send, OperationFailure::RestartNotDelivered},
        };
        // Each outcome gets a fresh clock, line, module, link and front ends, so no state carries
        // from one run to the next.
        for (const Outcome& outcome : outcomes) {
            FakeClock clock;
            FakeSerialLine line(clock);
            FakeModule module(line);
            // Faults are arranged before the link is built and the operation runs.
            outcome.arrange(line, module);
            SerialLink link(line.Factory(), clock);
            BothFrontEnds both;
            const OperationResult result = outcome.run(link, both);

            QVERIFY2(result.failure == outcome.failure, outcome.name);
            // The pane's earlier text must be gone and the log must start at the port opening.
            QVERIFY2(both.pane.PaneText().starts_with("Otwarcie portu COM2\r\n"), outcome.name);
            QCOMPARE(both.out.str(), WithoutCarriageReturns(both.pane.PaneText()));
            QCOMPARE(both.err.str(), both.boxes);
            // Alerts appear exactly when the operation fails.
            QCOMPARE(both.boxes.empty(), result.ok());
        }
    }
};

TELIKON_REGISTER_TEST(LogAdaptersTest)
#include "LogAdaptersTest.moc"
