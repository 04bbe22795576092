#pragma once

#include <chrono>
#include <memory>

namespace telikon::station {

// Sleeps until a socket has something to read, another thread wakes the sleeper, or a time
// passes: a station hears the database's notifications without polling, and still ends at once.
// One file per system (PosixSocketWait.cpp, Win32SocketWait.cpp).
class SocketWait {
  public:
    enum class Woke { Readable, Woken, TimedOut };

    SocketWait();
    ~SocketWait();
    SocketWait(const SocketWait&) = delete;
    SocketWait& operator=(const SocketWait&) = delete;

    // `socket` as libpq's PQsocket gives it; below 0, only a Wake or the time ends the wait.
    Woke Wait(int socket, std::chrono::milliseconds limit);
    // From any thread. A Wake while nobody waits ends the next Wait at once.
    void Wake();

  private:
    struct System;
    std::unique_ptr<System> system_;
};

}  // namespace telikon::station
