#include "PosixSerialPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/sysmacros.h>
#endif

#include <cerrno>
#include <string>
#include <system_error>

namespace telikon {

namespace {

using Monotonic = std::chrono::steady_clock;

PortOpenError OpenErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENXIO:
        case ENODEV:
        case EIO:  // a serial driver with no hardware behind the name
            return PortOpenError::NoSuchDevice;
        case EACCES:
        case EPERM:
            return PortOpenError::PermissionDenied;
        case EBUSY:
        case EWOULDBLOCK:
            return PortOpenError::Busy;
        case EISDIR:
        case ENOTTY:
            return PortOpenError::NotASerialPort;
        default:
            return PortOpenError::Other;
    }
}

bool SpeedFor(std::uint32_t baudRate, speed_t& speed) {
    switch (baudRate) {
        case 1200:
            speed = B1200;
            return true;
        case 2400:
            speed = B2400;
            return true;
        case 4800:
            speed = B4800;
            return true;
        case 9600:
            speed = B9600;
            return true;
        case 19200:
            speed = B19200;
            return true;
        case 38400:
            speed = B38400;
            return true;
        case 57600:
            speed = B57600;
            return true;
        case 115200:
            speed = B115200;
            return true;
        default:
            return false;
    }
}

tcflag_t CharacterSize(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

// Waits for `events` on `fd` until `deadline`. Returns the events seen, 0 on time-out.
short WaitFor(int fd, short events, Monotonic::time_point deadline) {
    for (;;) {
        const auto remaining = deadline - Monotonic::now();
        if (remaining <= Monotonic::duration::zero()) {
            return 0;
        }
        // Rounded up: waking a little late is harmless, waking early would only loop again.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(ms));
        if (ready > 0) {
            return watched.revents;
        }
        if (ready < 0 && errno != EINTR) {
            return POLLERR;
        }
    }
}

constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

bool IsSerialTerminalDevice(unsigned major, unsigned minor,
                            const std::filesystem::path& sysfsRoot) {
    constexpr unsigned kTtyAuxMajor = 5;  // 5:0 /dev/tty, 5:1 /dev/console, 5:2 /dev/ptmx
    constexpr unsigned kTtyMajor = 4;     // virtual consoles below, ttyS ports from 64 on
    constexpr unsigned kFirstSerialMinor = 64;
    constexpr unsigned kFirstPtySlaveMajor = 136;  // Unix98 pseudo-terminal slaves
    constexpr unsigned kLastPtySlaveMajor = 143;
    if (major == kTtyAuxMajor || (major == kTtyMajor && minor < kFirstSerialMinor)) {
        return false;
    }
    if (major >= kFirstPtySlaveMajor && major <= kLastPtySlaveMajor) {
        return true;
    }
    const std::filesystem::path subsystem = sysfsRoot / "dev" / "char" /
                                            (std::to_string(major) + ":" + std::to_string(minor)) /
                                            "subsystem";
    std::error_code error;
    const std::filesystem::path classPath = std::filesystem::read_symlink(subsystem, error);
    return !error && classPath.filename() == "tty";
}

std::unique_ptr<SerialPort> MakeSystemSerialPort() {
    return std::make_unique<PosixSerialPort>();
}

std::string PermissionDeniedReason(const std::string& device) {
    return "Brak uprawnień do urządzenia " + device +
           ". Dodaj użytkownika do grupy dialout i zaloguj się ponownie.\r\n";
}

PosixSerialPort::~PosixSerialPort() {
    Close();
}

PortOpenError PosixSerialPort::Open(const std::string& device) {
    Close();
    // Opening is not harmless: a pipe may block, a tape rewinds, the multiplexer makes a new
    // pseudo-terminal. So what is no serial line is refused by its kind before any open.
    // stat, not lstat: names like /dev/serial/by-id/... are links to the device.
    struct stat named {};
    if (::stat(device.c_str(), &named) != 0) {
        return OpenErrorFromErrno(errno);
    }
    if (!S_ISCHR(named.st_mode)) {
        return PortOpenError::NotASerialPort;
    }
#ifdef __linux__
    if (!IsSerialTerminalDevice(major(named.st_rdev), minor(named.st_rdev), "/sys")) {
        return PortOpenError::NotASerialPort;
    }
#endif
    // No O_CREAT: only an existing device. No controlling terminal: a module's line must not
    // send us signals.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return OpenErrorFromErrno(errno);
    }
    // The name may have been pointed elsewhere since it was examined.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISCHR(opened.st_mode) || opened.st_rdev != named.st_rdev ||
        !isatty(fd)) {
        ::close(fd);
        return PortOpenError::NotASerialPort;
    }
#ifdef TIOCGEXCL
    // A privileged user gets through another program's exclusive mode; the port is busy all the
    // same.
    int exclusive = 0;
    if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
        ::close(fd);
        return PortOpenError::Busy;
    }
#endif
    // Exclusive use: the advisory lock keeps out programs that honour it (and ourselves), the
    // terminal's exclusive mode keeps out everyone else who lacks privileges.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? PortOpenError::Busy : OpenErrorFromErrno(error);
    }
    ioctl(fd, TIOCEXCL);
    fd_ = fd;
    foundValid_ = tcgetattr(fd_, &found_) == 0;
    return PortOpenError::None;
}

bool PosixSerialPort::ReadSettings() {
    if (tcgetattr(fd_, &base_) != 0) {
        base_ = termios{};
        return false;
    }
    return true;
}

bool PosixSerialPort::WriteLineSettings(const LineSettings& settings) {
    speed_t speed{};
    if (!SpeedFor(settings.baudRate, speed)) {
        return false;
    }
    termios line = base_;
    cfmakeraw(&line);
    line.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (settings.flowControl == FlowControl::Software) {
        line.c_iflag |= IXON | IXOFF;
    }
    line.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    line.c_cflag |= CharacterSize(settings.dataBits) | CLOCAL | CREAD;
    if (settings.parity != Parity::None) {
        line.c_cflag |= PARENB;
        if (settings.parity == Parity::Odd) {
            line.c_cflag |= PARODD;
        }
    }
    if (settings.stopBits == StopBits::Two) {
        line.c_cflag |= CSTOPB;
    }
    if (settings.flowControl == FlowControl::Hardware) {
        line.c_cflag |= CRTSCTS;
    }
    // Reads are bounded by our own poll deadlines, never by the terminal's timers.
    line.c_cc[VMIN] = 0;
    line.c_cc[VTIME] = 0;
    if (cfsetispeed(&line, speed) != 0 || cfsetospeed(&line, speed) != 0) {
        return false;
    }
    return tcsetattr(fd_, TCSANOW, &line) == 0;
}

bool PosixSerialPort::SetModemLines(bool dtr, bool rts) {
    int dtrBit = TIOCM_DTR;
    int rtsBit = TIOCM_RTS;
    const bool dtrSet = ioctl(fd_, dtr ? TIOCMBIS : TIOCMBIC, &dtrBit) == 0;
    const bool rtsSet = ioctl(fd_, rts ? TIOCMBIS : TIOCMBIC, &rtsBit) == 0;
    return dtrSet && rtsSet;
}

bool PosixSerialPort::WriteByte(std::uint8_t value, std::chrono::milliseconds limit) {
    const auto deadline = Monotonic::now() + limit;
    for (;;) {
        const ssize_t written = ::write(fd_, &value, 1);
        if (written == 1) {
            return true;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN) {
            return false;  // EIO and kin: the device is gone
        }
        const short events = WaitFor(fd_, POLLOUT, deadline);
        if (events == 0 || (events & kGone) != 0) {
            return false;
        }
    }
}

std::size_t PosixSerialPort::Read(std::uint8_t* buffer, std::size_t count,
                                  std::chrono::milliseconds timeout) {
    const auto deadline = Monotonic::now() + timeout;
    std::size_t received = 0;
    bool gone = false;
    while (received < count) {
        const ssize_t got = ::read(fd_, buffer + received, count - received);
        if (got > 0) {
            received += static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // With VMIN and VTIME 0 an empty queue reads as 0 bytes (or EAGAIN); anything else is
        // a device that went away.
        if ((got < 0 && errno != EAGAIN) || gone) {
            break;
        }
        const short events = WaitFor(fd_, POLLIN, deadline);
        if (events == 0) {
            break;
        }
        // Take what is still queued, then stop: a hung-up line would wake poll at once forever.
        gone = (events & kGone) != 0;
    }
    return received;
}

void PosixSerialPort::Close() {
    if (fd_ < 0) {
        return;
    }
    // Leave the terminal as we found it: its settings outlive our descriptor. TCSANOW, for a
    // drain could wait forever on a line that flow control holds up. Still in exclusive mode,
    // so nobody else sees the settings change under them.
    if (foundValid_) {
        tcsetattr(fd_, TCSANOW, &found_);
        foundValid_ = false;
    }
    // Shareable again: the exclusive mode can outlive our descriptor too.
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also releases the lock
    fd_ = -1;
}

}  // namespace telikon
