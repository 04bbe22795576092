/*
 * Tests SerialLink's commands against the fake line and fake module from LinkRig. They check block
 * writes and reads (frames, byte pacing, check byte, retries), the version request, the restart
 * frame, the reply-prefix test, and ConnectToModule's attempts, drains and failures.
 * LinkCommandsTest opens the link before each test, while ConnectTest leaves opening to
 * ConnectToModule. Times come from the rig's clock in microseconds, so pacing and pauses are
 * compared as exact numbers. After each command the tests also check whether the link was left
 * pending after a failed or cut exchange.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "LinkRig.h"
#include "SystemExpectations.h"

namespace telikon {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ExpectedPermissionDeniedReason;
using testing::FakeModule;
using testing::FakeSerialLine;
using testing::LinkRig;
using testing::ModuleRig;
using testing::RecordingEvents;

// Copies the text into a zero-filled reply, so the bytes after it stay 0 and the reply reads as a
// zero-terminated string; callers keep the text no longer than a VersionReply.
VersionReply ReplyOf(const std::string& text) {
    VersionReply reply{};
    std::copy(text.begin(), text.end(), reply.begin());
    return reply;
}

// The link is opened in SetUp, so every test here starts on an open line, and a failed open stops
// the test before its body runs.
class LinkCommandsTest : public ::testing::Test, protected LinkRig {
  protected:
    void SetUp() override { ASSERT_TRUE(link.Open(port, events).ok()); }
};

// Expected bytes: 'w' (0x77), address 0x01E0 split high then low, count 3, 0x0D, then the three
// data bytes. All eight go out 10 ms apart, and a complete write leaves nothing pending.
TEST_F(LinkCommandsTest, WriteBlockSendsFrameThenDataAllPaced) {
    const Bytes data{0x11, 0x22, 0x33};
    link.WriteBlock(data.data(), 3, 0x01E0);
    EXPECT_EQ(line.WrittenBytes(), (Bytes{0x77, 0x01, 0xE0, 0x03, 0x0D, 0x11, 0x22, 0x33}));
    for (std::size_t i = 1; i < line.written.size(); ++i) {
        EXPECT_EQ(line.written[i].atUs - line.written[i - 1].atUs, 10'000);
    }
    EXPECT_FALSE(link.IsPending());
}

// Write index 6 is the second data byte, after the 5 frame bytes and the first data byte. Seven
// recorded writes show the failing byte is counted and nothing follows it; one failed byte leaves
// the link pending but raises no alert.
TEST_F(LinkCommandsTest, WriteBlockStopsAtTheFirstFailedByteAndStaysPending) {
    line.failingWrites = {6};
    const Bytes data{1, 2, 3, 4};
    link.WriteBlock(data.data(), 4, 3);
    EXPECT_EQ(line.written.size(), 7u);
    EXPECT_TRUE(link.IsPending());
    EXPECT_TRUE(events.alerts.empty());
}

// The reply of a block read is valid only with all count + 1 bytes summing to 0 (mod 256).
TEST_F(LinkCommandsTest, CheckByteDecidesWhetherABlockReadSucceeds) {
    struct Case {
        const char* name;
        Bytes reply;
        bool valid;
    };
    // 'a' + 'b' + 'c' = 294, which is 0x26 mod 256, and 0x26 + 0xDA = 0x100, so only 0xDA sums to
    // 0; 0xDB and 0xD9 are off by one either way.
    const std::vector<Case> cases{
        {"abc with DA", {'a', 'b', 'c', 0xDA}, true},
        {"abc with DB", {'a', 'b', 'c', 0xDB}, false},
        {"abc with D9", {'a', 'b', 'c', 0xD9}, false},
        {"check byte missing", {'a', 'b', 'c'}, false},
        {"nothing", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRig rig;
        // Replaces the module's whole reply with the case's bytes, whatever frame was asked.
        rig.module.bendRead = [&c](const FakeModule::Frame&, const Bytes&) { return c.reply; };
        ASSERT_TRUE(rig.link.Open(rig.port, rig.events).ok());
        // Prefilled with 9s, so a failed read can be seen to leave the destination untouched.
        Bytes destination{9, 9, 9};
        EXPECT_EQ(rig.link.ReadBlock(destination.data(), 3, 0x1234), c.valid);
        EXPECT_EQ(rig.link.IsPending(), !c.valid);
        EXPECT_EQ(destination, (c.valid ? Bytes{'a', 'b', 'c'} : Bytes{9, 9, 9}));
        // A try reads count + 1 = 4 bytes: one such read on success, eight on failure, one per
        // try.
        EXPECT_EQ(std::count_if(rig.line.reads.begin(), rig.line.reads.end(),
                                [](const auto& read) { return read.requested == 4; }),
                  c.valid ? 1 : 8);
    }
}

TEST_F(LinkCommandsTest, BlockReadTriesEightTimesWithTheSameFrameAndAQuietLineBetween) {
    FakeModule module(line);
    module.bendRead = [](const FakeModule::Frame&, Bytes reply) {
        reply.pop_back();  // one byte short
        return reply;
    };
    Bytes destination(5, 0);
    EXPECT_FALSE(link.ReadBlock(destination.data(), 5, 0x0080));

    // 'r' is 0x72, then address 0x0080 and count 5; all eight tries resend exactly this frame.
    const Bytes frame{0x72, 0x00, 0x80, 0x05, 0x0D};
    Bytes expected;
    for (int i = 0; i < 8; ++i) {
        expected.insert(expected.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(line.WrittenBytes(), expected);
    // Each failed try is followed by a wait for a quiet line (a few character times here,
    // where nothing more comes), not by a whole drain.
    ASSERT_EQ(line.reads.size(), 8u + 7u);
    // Even reads ask 6 bytes (5 data and the check byte); odd reads are the short quiet-line waits
    // between tries, and there is none after the eighth.
    for (std::size_t i = 0; i < line.reads.size(); ++i) {
        EXPECT_EQ(line.reads[i].requested, i % 2 == 0 ? 6u : 1u) << i;
        if (i % 2 == 1) {
            EXPECT_LT(line.reads[i].timeout, std::chrono::milliseconds(50)) << i;
        }
    }
}

TEST_F(LinkCommandsTest, BlockReadStopsAtTheFirstGoodReply) {
    FakeModule module(line);
    module.memory[0x80] = 0x42;
    module.bendRead = [](const FakeModule::Frame& frame, Bytes reply) {
        // Flipping the low bit of the check byte spoils the sum for frames 0 and 1 only, so the
        // third try succeeds and no fourth is made.
        if (frame.index < 2) {
            reply.back() ^= 1;
        }
        return reply;
    };
    std::uint8_t destination = 0;
    EXPECT_TRUE(link.ReadBlock(&destination, 1, 0x80));
    EXPECT_EQ(destination, 0x42);
    EXPECT_EQ(module.Count(FakeModule::Command::Read), 3);
}

TEST_F(LinkCommandsTest, WriteErrorIsShownOncePerOpenHoweverManyBytesFail) {
    // The line hangs up before the first byte, so every later write fails.
    line.hangUpAfter = 0;
    std::uint8_t destination = 0;
    EXPECT_FALSE(link.ReadBlock(&destination, 1, 0));
    EXPECT_FALSE(link.ReadBlock(&destination, 1, 0));
    EXPECT_EQ(events.alerts, std::vector<std::string>{"Write error"});

    // Closing and reopening resets the once-per-open alert, so the same failure is shown again.
    link.Close();
    ASSERT_TRUE(link.Open(port, events).ok());
    EXPECT_FALSE(link.ReadBlock(&destination, 1, 0));
    EXPECT_EQ(events.alerts, (std::vector<std::string>{"Write error", "Write error"}));
}

TEST_F(LinkCommandsTest, VersionRequestStoresTheReplyWithAClosingZero) {
    line.Serve(std::string("TELIKv1.23"));
    VersionReply reply;
    reply.fill(0xFF);
    link.RequestVersion(reply);
    EXPECT_EQ(line.WrittenBytes(), Bytes{'v'});
    // The reply was filled with 0xFF, yet it reads as a string, so a zero is stored after the
    // received bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data())), "TELIKv1.23");
    EXPECT_FALSE(link.IsPending());
    EXPECT_EQ(line.reads.back().requested, 10u);
    // The read asks the full 10 bytes, 20 ms after the 'v'.
    EXPECT_EQ(line.reads.back().atUs - line.written.back().atUs, 20'000);  // the pause after "v"

    // A shorter reply still counts as an answer and leaves nothing pending; only silence sets
    // reply[0] to 0 and leaves the link pending.
    line.Serve(std::string("TEL"));
    link.RequestVersion(reply);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data())), "TEL");
    EXPECT_FALSE(link.IsPending());

    link.RequestVersion(reply);  // silence
    EXPECT_EQ(reply[0], 0);
    EXPECT_TRUE(link.IsPending());
}

// 'x' (0x78), three '!' (0x21) and 0x0D go out at 0, 20, 40, 60 and 80 ms, and no read follows,
// since no reply is awaited.
TEST_F(LinkCommandsTest, RestartSendsItsFiveBytesTwentyMillisecondsApart) {
    EXPECT_TRUE(link.SendRestart());
    ASSERT_EQ(line.written.size(), 5u);
    const Bytes expected{0x78, 0x21, 0x21, 0x21, 0x0D};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(line.written[i].value, expected[i]);
        EXPECT_EQ(line.written[i].atUs, static_cast<std::int64_t>(i) * 20'000);
    }
    EXPECT_TRUE(line.reads.empty());
    EXPECT_TRUE(events.alerts.empty());
}

// The prefix "TELIKv" must match exactly, case-sensitive, from the first byte; text after it may
// be anything, and "TELIK" alone is too short.
TEST(IsModuleReply, AcceptsOnlyTheExactPrefix) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"TELIKv", true},  {"TELIKv1.23", true}, {"TELIKvXYZ", true}, {"TELIK", false},
        {"", false},       {"telikv", false},    {"TELIKV", false},   {"TELIkv", false},
        {"XELIKv", false}, {" TELIKv", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(SerialLink::IsModuleReply(ReplyOf(text)), expected) << '"' << text << '"';
    }
}

class ConnectTest : public ::testing::Test, protected ModuleRig {
  protected:
    // The port's name (COM3) appears in the log and alerts, and its device path (/dev/fake3) in
    // the open-failure reasons.
    ConnectTest() { port = {"COM3", "/dev/fake3"}; }

    bool Connect() { return link.ConnectToModule(port, events, reply).ok(); }

    VersionReply reply{};
};

TEST_F(ConnectTest, ConnectsAtTheFirstReplyThatIdentifiesTheModule) {
    // Replies are given in order: the first two fail the prefix test, so the third attempt
    // connects.
    module.versionReplies = {"TELIK", "telikv1.0", "TELIKv1.0"};
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(events.log, "Otwarcie portu COM3\r\nNawiązywanie połączenia...\r\n");
    EXPECT_EQ(module.Count(FakeModule::Command::Version), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.data())), "TELIKv1.0");
    // Every attempt drains the line first.
    std::size_t drains = 0;
    for (const auto& read : line.reads) {
        drains += read.timeout == std::chrono::milliseconds(740);
    }
    EXPECT_EQ(drains, 3u);
    EXPECT_TRUE(events.alerts.empty());
}

TEST_F(ConnectTest, GivesUpAfterFourAttemptsAndClosesThePort) {
    module.silent = true;
    EXPECT_FALSE(Connect());
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(line.isOpen);
    EXPECT_EQ(module.Count(FakeModule::Command::Version), 4);
    // Each silent attempt: a 740 ms drain, the 20 ms pause, a 200 ms read.
    EXPECT_EQ(clock.NowUs(), 4 * 960'000);
    const std::vector<std::string> tail(events.journal.end() - 2, events.journal.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"alert: Brak połączenia.",
                                              "log: Brak połączenia z modułem.\r\n"}));
}

// A wrong device that keeps sending is told apart from a module within 10 s, whatever it sends;
// a module's own long replies still on the line do not count as chatter.
TEST(ConnectOnABusyLine, ChatterEndsInNoConnectionWithinTenSecondsAndRepliesDoNot) {
    constexpr std::int64_t kByteUs = 8333;  // 1200 baud
    constexpr std::int64_t kTenSecondsUs = 10'000'000;
    struct Case {
        const char* name;
        bool moduleAnswers;
        std::function<void(FakeSerialLine&)> traffic;
    };
    // At 8333 µs a byte, 7200 bytes fill about 60 s without a gap; a 24-byte line takes about 200
    // ms, leaving 100 ms quiet before the next one.
    const std::vector<Case> cases{
        {"bytes without a pause for a minute", false,
         [](FakeSerialLine& line) { line.ServeAt(0, Bytes(7200, 0x55), kByteUs); }},
        {"a 24-byte line every 300 ms for a minute", false,
         [](FakeSerialLine& line) {
             for (std::int64_t at = 0; at < 60'000'000; at += 300'000) {
                 line.ServeAt(at, Bytes(24, 'A'), kByteUs);
             }
         }},
        // Two late 128-byte block replies back to back, 2.2 s without a pause, then a module.
        {"two long replies left over", true,
         [](FakeSerialLine& line) { line.ServeAt(0, Bytes(2 * 129, 0x11), kByteUs); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRig rig;
        rig.module.silent = !c.moduleAnswers;
        VersionReply reply{};
        c.traffic(rig.line);
        const OperationResult result = rig.link.ConnectToModule(rig.port, rig.events, reply);
        if (c.moduleAnswers) {
            EXPECT_TRUE(result.ok());
            EXPECT_EQ(rig.module.Count(FakeModule::Command::Version), 1);
            continue;
        }
        EXPECT_EQ(result.failure, OperationFailure::NoConnection);
        EXPECT_LE(rig.clock.NowUs(), kTenSecondsUs);
        EXPECT_FALSE(rig.line.isOpen);
        EXPECT_TRUE(rig.events.log.ends_with("Brak połączenia z modułem.\r\n")) << rig.events.log;
    }
}

TEST_F(ConnectTest, FailedOpenLogsTheReasonAndShowsTheFailure) {
    struct Case {
        PortOpenError error;
        std::string reason;
    };
    const std::vector<Case> cases{
        {PortOpenError::NoSuchDevice, "Urządzenie /dev/fake3 nie istnieje.\r\n"},
        {PortOpenError::PermissionDenied, ExpectedPermissionDeniedReason("/dev/fake3")},
        {PortOpenError::Busy, "Port /dev/fake3 jest zajęty przez inny program.\r\n"},
        {PortOpenError::NotASerialPort, "Urządzenie /dev/fake3 nie jest portem szeregowym.\r\n"},
        {PortOpenError::Other, "Nie można otworzyć urządzenia /dev/fake3.\r\n"},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case keeps the logs apart; the same link is reused, since it
        // never opens.
        RecordingEvents fresh;
        line.openError = c.error;
        const OperationResult result = link.ConnectToModule(port, fresh, reply);
        EXPECT_EQ(result.failure, OperationFailure::PortNotOpened);
        EXPECT_EQ(result.openError, c.error);
        // The log names the port, then gives the device-specific reason; the single alert carries
        // only the port line, and nothing is ever written to the line.
        EXPECT_EQ(fresh.log, "Otwarcie portu COM3\r\nBłąd otwarcia portu COM3 !\r\n" + c.reason);
        EXPECT_EQ(fresh.alerts, std::vector<std::string>{"Błąd otwarcia portu COM3 !"});
        EXPECT_TRUE(line.written.empty());
    }
}

}  // namespace
}  // namespace telikon
