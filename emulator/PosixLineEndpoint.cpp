/*
 * Opens the emulator's end of the serial line and sets it to raw mode at 1200 baud. That end is
 * either a new pseudo-terminal or an existing device. Each opener closes the descriptors it opened
 * before it returns false, so the LineEndpoint is filled only on success. For a pseudo-terminal
 * the emulator reads the non-blocking master and keeps the slave open as holdFd.
 * ReleaseLeftoverExclusiveMode acts only through that held slave. CloseLine resets each descriptor
 * to -1 after closing it, so a second call does nothing.
 */
#include "PosixLineEndpoint.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Texts.h"

namespace telikon::emulator {
namespace {

// Reads errno, so it must run straight after the call that failed.
std::string Why(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool MakeRaw(int fd, std::string& error) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        error = Why("tcgetattr");
        return false;
    }
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // cfmakeraw has already chosen 8 data bits; clearing these gives one stop bit, no parity and
    // no hardware flow control: 8N1.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // A blocking read returns as soon as one byte has come, with no inter-byte timer.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, B1200);
    ::cfsetospeed(&settings, B1200);
    if (::tcsetattr(fd, TCSANOW, &settings) != 0) {
        error = Why("tcsetattr");
        return false;
    }
    return true;
}

}  // namespace

bool OpenPseudoTerminal(LineEndpoint& line, std::string& error) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) {
        error = Why("posix_openpt");
        return false;
    }
    const char* name = nullptr;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        (name = ::ptsname(master)) == nullptr) {
        error = Why(Tr("preparing the pseudo-terminal"));
        ::close(master);
        return false;
    }
    std::string path = name;
    const int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        error = Why(path.c_str());
        ::close(master);
        return false;
    }
    // Raw before anyone opens it: no echo back to us, no CR to LF translation.
    if (!MakeRaw(slave, error) || ::fcntl(master, F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
        // MakeRaw fills error itself, so an empty error here means one of the fcntl calls failed.
        if (error.empty()) {
            error = Why("fcntl");
        }
        ::close(slave);
        ::close(master);
        return false;
    }
    line = {master, slave, std::move(path)};
    return true;
}

bool OpenSerialDevice(const std::string& path, LineEndpoint& line, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Why(path.c_str());
        return false;
    }
    if (!::isatty(fd)) {
        error = Format(Tr("%s is not a terminal device"), path);
        ::close(fd);
        return false;
    }
    if (!MakeRaw(fd, error)) {
        ::close(fd);
        return false;
    }
    line = {fd, -1, path};
    return true;
}

void ReleaseLeftoverExclusiveMode(const LineEndpoint& line) {
#ifdef TIOCGEXCL
    int exclusive = 0;
    if (line.holdFd < 0 || ::ioctl(line.holdFd, TIOCGEXCL, &exclusive) != 0 || exclusive == 0) {
        return;
    }
    // The lock can only be taken without blocking when no console holds it, so exclusive mode seen
    // here is a leftover and is cleared.
    if (::flock(line.holdFd, LOCK_EX | LOCK_NB) == 0) {
        ::ioctl(line.holdFd, TIOCNXCL);
        ::flock(line.holdFd, LOCK_UN);
    }
#else
    (void)line;
#endif
}

void CloseLine(LineEndpoint& line) {
    if (line.fd >= 0) {
        ::close(line.fd);
        line.fd = -1;
    }
    if (line.holdFd >= 0) {
        ::close(line.holdFd);
        line.holdFd = -1;
    }
}

}  // namespace telikon::emulator
