#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "SocketWait.h"

namespace telikon::station {

// A pipe that Wake writes a byte into, polled beside the socket.
struct SocketWait::System {
    int pipe[2] = {-1, -1};
};

SocketWait::SocketWait() : system_(std::make_unique<System>()) {
    if (::pipe2(system_->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        system_->pipe[0] = system_->pipe[1] = -1;
    }
}

SocketWait::~SocketWait() {
    for (const int fd : system_->pipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

SocketWait::Woke SocketWait::Wait(int socket, std::chrono::milliseconds limit) {
    pollfd watched[2] = {{system_->pipe[0], POLLIN, 0}, {socket, POLLIN, 0}};
    const int ready = ::poll(watched, socket >= 0 ? 2 : 1, static_cast<int>(limit.count()));
    if (ready < 0) {
        // A signal (Ctrl-C): the caller looks at what changed and waits again.
        return errno == EINTR ? Woke::Woken : Woke::TimedOut;
    }
    if (watched[0].revents != 0) {
        char drained[64];
        while (::read(system_->pipe[0], drained, sizeof drained) > 0) {
        }
        return Woke::Woken;
    }
    // A closed or failed connection reads as readable too: libpq then says what happened.
    return watched[1].revents != 0 ? Woke::Readable : Woke::TimedOut;
}

void SocketWait::Wake() {
    const char byte = 1;
    // A full pipe wakes the waiter already.
    [[maybe_unused]] const ssize_t written = ::write(system_->pipe[1], &byte, 1);
}

}  // namespace telikon::station
