#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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

// Nothing that is no serial line is opened, not even to ask whether it is a terminal: a pipe
// would block, the multiplexer would make a new pseudo-terminal. Opens in the test's folder are
// watched; device nodes made there stand for the system's own (when the test may make them).
TEST(PosixSerialPortOpen, RefusesWhatIsNoSerialLineWithoutOpeningIt) {
    test::TempDir folder;
    test::WriteBytes(folder / "plain-file", {1, 2, 3});
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::vector<std::pair<std::string, PortOpenError>> cases{
        {(folder / "no-such-device").string(), PortOpenError::NoSuchDevice},
        {(folder / "plain-file" / "below").string(), PortOpenError::NoSuchDevice},
        {(folder / "plain-file").string(), PortOpenError::NotASerialPort},
        {folder.path().string(), PortOpenError::NotASerialPort},
        {(folder / "pipe").string(), PortOpenError::NotASerialPort},
        {"/dev/null", PortOpenError::NotASerialPort},
        {"/dev/zero", PortOpenError::NotASerialPort},
        {"/dev/ptmx", PortOpenError::NotASerialPort},
        {"/dev/tty", PortOpenError::NotASerialPort},
    };
    const std::pair<const char*, dev_t> nodes[] = {
        {"null", makedev(1, 3)}, {"ptmx", makedev(5, 2)},    {"tty", makedev(5, 0)},
        {"tty1", makedev(4, 1)}, {"console", makedev(5, 1)},
    };
    bool madeNodes = true;
    for (const auto& [name, number] : nodes) {
        madeNodes = madeNodes && ::mknod((folder / name).c_str(), S_IFCHR | 0666, number) == 0;
        cases.push_back({(folder / name).string(), PortOpenError::NotASerialPort});
    }
    if (!madeNodes) {
        cases.resize(cases.size() - std::size(nodes));
    }
    const int opens = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(opens, 0);
    ASSERT_GE(inotify_add_watch(opens, folder.path().c_str(), IN_OPEN), 0);

    for (const auto& [device, error] : cases) {
        PosixSerialPort port;
        EXPECT_EQ(port.Open(device), error) << device;
    }
    std::array<char, 4096> events{};
    EXPECT_EQ(::read(opens, events.data(), events.size()), -1) << "something was opened";
    EXPECT_EQ(errno, EAGAIN);
    ::close(opens);
    EXPECT_FALSE(std::filesystem::exists(folder / "no-such-device"));
    if (!madeNodes) {
        GTEST_SKIP() << "device nodes could not be made here (needs CAP_MKNOD); the other cases "
                        "passed";
    }
}

TEST(PosixSerialPortOpen, OpensAPseudoTerminalAlsoThroughALink) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ready());
    test::TempDir folder;
    std::filesystem::create_symlink(pty.device(), folder / "by-id-link");
    for (const std::string& device : {pty.device(), (folder / "by-id-link").string()}) {
        PosixSerialPort port;
        EXPECT_EQ(port.Open(device), PortOpenError::None) << device;
    }
}

// Which character devices count as a serial line, on a made-up sysfs tree: what the kernel files
// under the tty class, less the terminals that are no line, plus the pseudo-terminal slaves,
// which have no entry.
TEST(SerialTerminalDevice, IsATtyClassDeviceOrAPseudoTerminalSlave) {
    test::TempDir sysfs;
    const auto entry = [&sysfs](const std::string& number, const std::string& subsystem) {
        const auto folder = sysfs / "dev" / "char" / number;
        std::filesystem::create_directories(folder);
        std::filesystem::create_symlink("../../../class/" + subsystem, folder / "subsystem");
    };
    for (const char* number :
         {"188:0", "166:3", "4:64", "4:0", "4:1", "4:63", "5:0", "5:1", "5:2"}) {
        entry(number, "tty");
    }
    entry("1:3", "mem");
    entry("10:200", "misc");
    entry("180:0", "tty/extra");
    entry("181:0", "ttyx");
    std::filesystem::create_directories(sysfs / "dev" / "char" / "182:0" / "subsystem" / "tty");

    struct Case {
        unsigned major;
        unsigned minor;
        bool serial;
    };
    for (const Case& c : {
             Case{188, 0, true},                       // ttyUSB0
             Case{166, 3, true},                       // ttyACM3
             Case{4, 64, true},                        // ttyS0
             Case{136, 0, true},                       // a pseudo-terminal slave, no sysfs entry
             Case{143, 9, true},   Case{4, 0, false},  // virtual consoles
             Case{4, 1, false},    Case{4, 63, false},  Case{5, 0, false},  // /dev/tty
             Case{5, 1, false},                                             // /dev/console
             Case{5, 2, false},                                             // /dev/ptmx
             Case{135, 0, false},  // next to the pseudo-terminal slaves, no entry
             Case{144, 0, false},  Case{1, 3, false},    // /dev/null
             Case{10, 200, false},                       // misc
             Case{180, 0, false},                        // a class below tty, not tty
             Case{181, 0, false},  Case{182, 0, false},  // a folder where the link belongs
             Case{189, 0, false},                        // no entry
         }) {
        EXPECT_EQ(IsSerialTerminalDevice(c.major, c.minor, sysfs.path()), c.serial)
            << c.major << ":" << c.minor;
    }
}

bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), b.c_cc) &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A port is left as it was found: another program's settings (here 9600 baud, no echo, canonical
// input) come back at Close, and at the end of the port object's life.
TEST(PosixSerialPortOpen, CloseRestoresTheSettingsFoundAtOpen) {
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Ready());
    const int observer = ::open(pty.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(observer, 0);
    termios found{};
    ASSERT_EQ(tcgetattr(observer, &found), 0);
    found.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    found.c_lflag |= ICANON;
    ASSERT_EQ(cfsetispeed(&found, B9600), 0);
    ASSERT_EQ(cfsetospeed(&found, B9600), 0);
    ASSERT_EQ(tcsetattr(observer, TCSANOW, &found), 0);
    ASSERT_EQ(tcgetattr(observer, &found), 0);

    for (const bool explicitClose : {true, false}) {
        {
            PosixSerialPort port;
            ASSERT_EQ(port.Open(pty.device()), PortOpenError::None);
            ASSERT_TRUE(port.ReadSettings());
            ASSERT_TRUE(port.WriteLineSettings(LineSettings{}));
            termios during{};
            ASSERT_EQ(tcgetattr(observer, &during), 0);
            EXPECT_FALSE(SameSettings(during, found));
            if (explicitClose) {
                port.Close();
            }
        }
        termios after{};
        ASSERT_EQ(tcgetattr(observer, &after), 0);
        EXPECT_TRUE(SameSettings(after, found)) << (explicitClose ? "Close" : "destructor");
    }
    ::close(observer);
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
