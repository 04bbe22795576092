#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

#include "PosixSerialPort.h"
#include "RecordingEvents.h"
#include "SerialLink.h"
#include "TempDir.h"

namespace telikon {
namespace {

using namespace std::chrono_literals;
using Monotonic = std::chrono::steady_clock;

// A pseudo-terminal whose slave side plays the serial device; the test holds the master.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            device_ = ptsname(master_);
        }
    }
    ~PseudoTerminal() { CloseMaster(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool Ready() const { return !device_.empty(); }
    const std::string& device() const { return device_; }
    int master() const { return master_; }
    void Write(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the slave side wrote, waiting up to a second for `count` bytes.
    std::string Read(std::size_t count) {
        std::string bytes;
        const auto deadline = Monotonic::now() + 1s;
        while (bytes.size() < count && Monotonic::now() < deadline) {
            pollfd watched{master_, POLLIN, 0};
            if (poll(&watched, 1, 50) == 1) {
                std::array<char, 256> chunk{};
                const ssize_t got = ::read(master_, chunk.data(), chunk.size());
                if (got <= 0) {
                    break;
                }
                bytes.append(chunk.data(), static_cast<std::size_t>(got));
            }
        }
        return bytes;
    }
    void CloseMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

  private:
    int master_ = -1;
    std::string device_;
};

class PosixSerialPortTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pty.Ready());
        ASSERT_EQ(port.Open(pty.device()), PortOpenError::None);
    }

    PseudoTerminal pty;
    PosixSerialPort port;
};

TEST_F(PosixSerialPortTest, PutsTheLineIntoRawModeAtTheModuleSettings) {
    ASSERT_TRUE(port.ReadSettings());
    ASSERT_TRUE(port.WriteLineSettings(LineSettings{}));
    EXPECT_FALSE(port.SetModemLines(true, false));  // a pseudo-terminal has none

    termios line{};
    ASSERT_EQ(tcgetattr(pty.master(), &line), 0);  // the master reports the slave's settings
    EXPECT_EQ(cfgetospeed(&line), static_cast<speed_t>(B1200));
    EXPECT_EQ(cfgetispeed(&line), static_cast<speed_t>(B1200));
    EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(line.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP), 0u);
    EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(line.c_oflag & OPOST, 0u);
}

TEST_F(PosixSerialPortTest, MovesBytesBothWaysUnchanged) {
    ASSERT_TRUE(port.ReadSettings());
    ASSERT_TRUE(port.WriteLineSettings(LineSettings{}));
    for (const std::uint8_t byte : {0x0D, 0x0A, 0x03, 0xFF, 0x11}) {
        ASSERT_TRUE(port.WriteByte(byte, 100ms));
    }
    EXPECT_EQ(pty.Read(5), std::string("\r\n\x03\xff\x11"));

    std::array<std::uint8_t, 8> received{};
    pty.Write("\r\n\x03\xff\x11");
    EXPECT_EQ(port.Read(received.data(), 5, 1s), 5u);
    EXPECT_EQ(received[0], '\r');
    EXPECT_EQ(received[2], 0x03);
    EXPECT_EQ(received[3], 0xFF);
}

TEST_F(PosixSerialPortTest, ReadReturnsWhatCameWhenItsTimeIsUp) {
    ASSERT_TRUE(port.WriteLineSettings(LineSettings{}));
    pty.Write("ab");
    std::array<std::uint8_t, 8> received{};
    const auto start = Monotonic::now();
    EXPECT_EQ(port.Read(received.data(), 5, 150ms), 2u);
    const auto took = Monotonic::now() - start;
    EXPECT_GE(took, 150ms);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(received[0], 'a');
    EXPECT_EQ(received[1], 'b');
}

TEST_F(PosixSerialPortTest, SecondOpenOfAHeldPortIsRefusedAsBusy) {
    PosixSerialPort other;
    EXPECT_EQ(other.Open(pty.device()), PortOpenError::Busy);
    port.Close();
    EXPECT_EQ(other.Open(pty.device()), PortOpenError::None);
}

TEST_F(PosixSerialPortTest, HungUpLineFailsWritesAndEndsReadsAtOnce) {
    ASSERT_TRUE(port.WriteLineSettings(LineSettings{}));
    pty.CloseMaster();
    const auto start = Monotonic::now();
    EXPECT_FALSE(port.WriteByte(0x55, 100ms));
    std::array<std::uint8_t, 8> received{};
    EXPECT_EQ(port.Read(received.data(), 8, 10s), 0u);
    EXPECT_LT(Monotonic::now() - start, 5s);
}

// Another program that took the terminal for itself, without the advisory lock: busy, also for
// a user whose privileges would let the open through.
TEST(PosixSerialPortOpen, TerminalInAnotherProgramsExclusiveUseIsBusy) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ready());
    const int holder = ::open(pty.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
    PosixSerialPort port;
    EXPECT_EQ(port.Open(pty.device()), PortOpenError::Busy);

    ioctl(holder, TIOCNXCL);
    ::close(holder);
    EXPECT_EQ(port.Open(pty.device()), PortOpenError::None);
}

TEST(PosixSerialPortOpen, RefusesWhatIsNotAnExistingTerminal) {
    test::TempDir folder;
    test::WriteBytes(folder / "plain-file", {1, 2, 3});
    const std::vector<std::pair<std::string, PortOpenError>> cases{
        {(folder / "no-such-device").string(), PortOpenError::NoSuchDevice},
        {(folder / "plain-file").string(), PortOpenError::NotASerialPort},
        {folder.path().string(), PortOpenError::NotASerialPort},
        {"/dev/null", PortOpenError::NotASerialPort},
    };
    for (const auto& [device, error] : cases) {
        PosixSerialPort port;
        EXPECT_EQ(port.Open(device), error) << device;
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-device"));
}

// The link on a real pseudo-terminal: nothing to complain about at open, and a version request
// answered from the other side.
TEST(SerialLinkOnPseudoTerminal, OpensWithoutBoxesAndTalks) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ready());
    SerialLink link;
    testing::RecordingEvents events;
    ASSERT_TRUE(link.Open(PortForDevice(pty.device()), events).ok());
    EXPECT_TRUE(events.alerts.empty());

    pty.Write("TELIKv9");
    VersionReply reply{};
    link.RequestVersion(reply);
    EXPECT_TRUE(SerialLink::IsModuleReply(reply));
    EXPECT_EQ(pty.Read(1), "v");

    SerialLink other;
    EXPECT_EQ(other.Open(PortForDevice(pty.device()), events).code(), PortOpenError::Busy);
}

}  // namespace
}  // namespace telikon
