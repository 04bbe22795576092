/*
 * Checks SerialLink against the recording line and clock that LinkRig supplies, whose records let
 * timings be compared to the microsecond. The fixture's Open must come first: it hands the
 * module's line settings and modem lines to the line. Paced writes, sized read timeouts and drains
 * are then measured by how far the clock advanced and what the line recorded. SteadyClock and the
 * port-name helpers are checked against the real system at the end.
 */
#include <gtest/gtest.h>

#include <optional>

#include "LinkRig.h"
#include "ScopedEnvironment.h"
#include "SystemExpectations.h"

namespace telikon {
namespace {

using std::chrono::milliseconds;
using testing::ExpectedDefaultDevice;

class SerialLinkTest : public ::testing::Test, protected testing::LinkRig {
  protected:
    // Opens the rig's port, reporting alerts to the rig's events.
    OpenStatus Open() { return link.Open(port, events); }
};

TEST_F(SerialLinkTest, OpenGivesTheModuleLineSettingsAndModemLines) {
    ASSERT_TRUE(Open().ok());
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(line.openedDevices, std::vector<std::string>{"/dev/fake"});
    ASSERT_TRUE(line.settings.has_value());
    // The module expects 1200 baud, 8 data bits, no parity, one stop bit and no flow control, with
    // DTR raised and RTS lowered.
    EXPECT_EQ(line.settings->baudRate, 1200u);
    EXPECT_EQ(line.settings->dataBits, 8);
    EXPECT_EQ(line.settings->parity, Parity::None);
    EXPECT_EQ(line.settings->stopBits, StopBits::One);
    EXPECT_EQ(line.settings->flowControl, FlowControl::None);
    EXPECT_EQ(line.dtr, true);
    EXPECT_EQ(line.rts, false);
    EXPECT_TRUE(events.alerts.empty());

    link.Close();
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(line.isOpen);
}

TEST_F(SerialLinkTest, SettingsFailuresAreShownButDoNotStopTheOpen) {
    line.readSettingsFails = true;
    line.writeSettingsFails = true;
    line.hasModemLines = false;  // a pseudo-terminal: no box for that
    ASSERT_TRUE(Open().ok());
    // Both settings failures are shown in this order, yet the open still succeeds. A line without
    // modem lines adds no alert.
    EXPECT_EQ(events.alerts,
              (std::vector<std::string>{"Getcommstate ERROR", "Błąd ustawienia portu !"}));
    EXPECT_TRUE(link.IsOpen());
}

TEST_F(SerialLinkTest, FailedOpenShowsNothingAndKeepsTheReason) {
    line.openError = PortOpenError::Busy;
    const OpenStatus opened = Open();
    EXPECT_EQ(opened.code(), PortOpenError::Busy);
    // The reason names the device. No settings are written to a port that failed to open.
    EXPECT_EQ(opened.reason(), "Port /dev/fake jest zajęty przez inny program.\r\n");
    EXPECT_FALSE(link.IsOpen());
    EXPECT_TRUE(events.alerts.empty());
    EXPECT_FALSE(line.settings.has_value());
}

TEST_F(SerialLinkTest, DestroyingTheLinkClosesThePort) {
    {
        // Built from the rig's factory and clock, so the destructor's single close is counted on
        // the rig's line.
        SerialLink scoped(line.Factory(), clock);
        ASSERT_TRUE(scoped.Open(port, events).ok());
    }
    EXPECT_FALSE(line.isOpen);
    EXPECT_EQ(line.closeCount, 1);
}

TEST_F(SerialLinkTest, PacedBytesStartTenMillisecondsApartCountingTheWriteItself) {
    ASSERT_TRUE(Open().ok());
    // Each write takes 3 ms, yet bytes still start at 0, 10 and 20 ms because the pace counts from
    // each start. Each byte ends with one sleep to 10, 20 and 30 ms.
    line.writeDurationUs = 3'000;
    const std::int64_t start = clock.NowUs();
    for (std::uint8_t b : {1, 2, 3}) {
        EXPECT_TRUE(link.SendPacedByte(b));
    }
    ASSERT_EQ(line.written.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(line.written[i].atUs - start, static_cast<std::int64_t>(i) * 10'000);
    }
    EXPECT_EQ(clock.NowUs() - start, 30'000);
    // One sleep per byte straight to its deadline: no polling of the clock.
    ASSERT_EQ(clock.Sleeps().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(clock.Sleeps()[i].untilUs - start, static_cast<std::int64_t>(i + 1) * 10'000);
    }
}

TEST_F(SerialLinkTest, PacedByteThatFailsStillKeepsThePace) {
    ASSERT_TRUE(Open().ok());
    // The first write fails, and the next one still starts a full 10 ms after it.
    line.failingWrites = {0};
    EXPECT_FALSE(link.SendPacedByte(0x55));
    EXPECT_TRUE(link.SendPacedByte(0x56));
    EXPECT_EQ(line.written[1].atUs - line.written[0].atUs, 10'000);
}

TEST_F(SerialLinkTest, ByteAndPauseWaitsTwentyMillisecondsWhetherOrNotWritten) {
    ASSERT_TRUE(Open().ok());
    // The second write fails. 'a' goes at 0 ms, 'b' is tried at 20 ms, and the clock ends at 40
    // ms.
    line.failingWrites = {1};
    EXPECT_TRUE(link.SendByteAndPause('a'));
    EXPECT_FALSE(link.SendByteAndPause('b'));
    EXPECT_EQ(clock.NowUs(), 40'000);
    EXPECT_EQ(line.written[1].atUs, 20'000);
}

// A read returns when all bytes came or after 100 + 10 x n ms with what came.
TEST_F(SerialLinkTest, ReadTimeOutGrowsWithTheCountAsked) {
    ASSERT_TRUE(Open().ok());
    // For example, 10 bytes give 100 + 10 × 10 = 200 ms, and 129 bytes give 100 + 1290 = 1390 ms.
    // With nothing served, each read waits out its whole timeout.
    const std::vector<std::pair<std::size_t, int>> cases{{10, 200},   {33, 430},   {64, 740},
                                                         {122, 1320}, {126, 1360}, {129, 1390}};
    std::array<std::uint8_t, 256> buffer{};
    for (const auto& [count, ms] : cases) {
        const std::int64_t before = clock.NowUs();
        EXPECT_EQ(link.ReadBytes(buffer.data(), count), 0u);
        EXPECT_EQ(line.reads.back().timeout, milliseconds(ms)) << count;
        EXPECT_EQ(clock.NowUs() - before, ms * 1000) << count;
    }
}

TEST_F(SerialLinkTest, ReadReturnsWhatCameAndLeavesTheRest) {
    ASSERT_TRUE(Open().ok());
    // Bytes that were not asked for stay on the line: six are served, a read of four takes four,
    // and the next read gets the last two.
    line.Serve(std::string("abcdef"));
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(link.ReadBytes(buffer.data(), 4), 4u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "abcd");
    EXPECT_EQ(link.ReadBytes(buffer.data(), 4), 2u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 2), "ef");
}

// A drain lasts its 740 ms on a quiet line, takes everything that comes, and goes on while bytes
// keep coming, so that no tail of a late reply is left for the next read.
TEST_F(SerialLinkTest, DrainDiscardsEverythingUntilTheLineIsQuiet) {
    ASSERT_TRUE(Open().ok());
    // The failed write leaves the link pending, and the drain below must clear that.
    line.failingWrites = {0};
    const std::uint8_t data = 1;
    link.WriteBlock(&data, 1, 0);
    ASSERT_TRUE(link.IsPending());

    std::int64_t start = clock.NowUs();
    // The 70 waiting bytes are all discarded, but the drain still lasts its full 740 ms.
    line.Serve(std::vector<std::uint8_t>(70, 0xEE));
    link.DrainInput();
    EXPECT_FALSE(link.IsPending());
    EXPECT_EQ(line.Pending(), 0u);
    EXPECT_EQ(clock.NowUs() - start, 740'000);

    start = clock.NowUs();
    EXPECT_TRUE(link.DrainInput());  // a silent line: the whole 740 ms, not a moment more
    EXPECT_EQ(clock.NowUs() - start, 740'000);

    // A reply that starts at 700 ms and runs past the 740 ms at 1200 baud is taken whole.
    start = clock.NowUs();
    // There are 126 bytes at 8333 µs apart, about one character time at 1200 baud. The last byte
    // lands at 700 ms + 125 × 8333 µs, roughly 1.74 s, and the drain ends 25 to 50 ms after it.
    line.ServeAt(start + 700'000, std::vector<std::uint8_t>(126, 0x11), 8333);
    EXPECT_TRUE(link.DrainInput());
    EXPECT_EQ(line.Pending(), 0u);
    const std::int64_t lastByte = start + 700'000 + 125 * 8333;
    EXPECT_GT(clock.NowUs(), lastByte + 25'000);  // quiet for a few character times
    EXPECT_LT(clock.NowUs(), lastByte + 50'000);
}

// A line that never falls quiet does not hold the drain for ever, and the drain says so.
TEST_F(SerialLinkTest, DrainOnABabblingLineEnds) {
    ASSERT_TRUE(Open().ok());
    const std::int64_t start = clock.NowUs();
    // At 2000 × 8333 µs the noise outlasts the cap, so the drain stops within 740 ms + 3 s + 10
    // ms, returns false and still clears pending.
    line.ServeAt(start, std::vector<std::uint8_t>(2000, 0x55), 8333);  // 16 s of noise
    EXPECT_FALSE(link.DrainInput());
    EXPECT_LE(clock.NowUs() - start, 740'000 + 3'000'000 + 10'000);
    EXPECT_FALSE(link.IsPending());
}

// Runs on the real clock, so the 5 s upper bounds only allow for a slow machine.
TEST(SteadyClock, SleepsUntilTheDeadlineAndNoLonger) {
    SteadyClock clock;
    const std::int64_t deadline = clock.NowUs() + 20'000;
    clock.SleepUntilUs(deadline);
    const std::int64_t woke = clock.NowUs();
    EXPECT_GE(woke, deadline);
    EXPECT_LT(woke, deadline + 5'000'000);
    clock.SleepUntilUs(deadline - 1'000'000);  // a deadline passed: at once
    EXPECT_LT(clock.NowUs() - woke, 5'000'000);
}

TEST(PortNames, NumberNamesTheDeviceFromTheEnvironmentOrTheSystemsOwnPort) {
    // With TELIKON_COM1 unset, COM1 falls back to the system's own device. TELIKON_COM9 applies
    // only inside the block below.
    const test::ScopedEnvironment unset("TELIKON_COM1", std::nullopt);
    EXPECT_EQ(PortForNumber(1).device, ExpectedDefaultDevice(1));
    EXPECT_EQ(PortForNumber(1).label, "COM1");
    {
        const test::ScopedEnvironment named("TELIKON_COM9", "/dev/ttyUSB0");
        EXPECT_EQ(PortForNumber(9).device, "/dev/ttyUSB0");
        EXPECT_EQ(PortForNumber(9).label, "COM9");
    }
    EXPECT_EQ(PortForNumber(9).device, ExpectedDefaultDevice(9));

    // A device path serves as both label and device.
    const PortName path = PortForDevice("/dev/pts/7");
    EXPECT_EQ(path.label, "/dev/pts/7");
    EXPECT_EQ(path.device, "/dev/pts/7");
}

}  // namespace
}  // namespace telikon
