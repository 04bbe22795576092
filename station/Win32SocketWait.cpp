// Before windows.h, which would bring in the older winsock.h.
#include <winsock2.h>

#include <windows.h>

#include "SocketWait.h"

namespace telikon::station {

// An event the socket sets when it can be read (WSAEventSelect), and one Wake sets; the wait is
// on both at once.
struct SocketWait::System {
    WSAEVENT readable = WSACreateEvent();
    HANDLE woken = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

SocketWait::SocketWait() : system_(std::make_unique<System>()) {}

SocketWait::~SocketWait() {
    WSACloseEvent(system_->readable);
    CloseHandle(system_->woken);
}

SocketWait::Woke SocketWait::Wait(int socket, std::chrono::milliseconds limit) {
    const SOCKET watched = static_cast<SOCKET>(socket);
    // Data already waiting sets the event at once. libpq keeps its socket non-blocking, which
    // WSAEventSelect requires.
    const bool withSocket =
        socket >= 0 && WSAEventSelect(watched, system_->readable, FD_READ | FD_CLOSE) == 0;
    const HANDLE handles[2] = {system_->woken, system_->readable};
    const DWORD which = WaitForMultipleObjects(withSocket ? 2 : 1, handles, FALSE,
                                               static_cast<DWORD>(limit.count()));
    if (withSocket) {
        // The socket goes back to libpq as it was, with no event bound to it.
        WSAEventSelect(watched, nullptr, 0);
        WSAResetEvent(system_->readable);
    }
    if (which == WAIT_OBJECT_0) {
        return Woke::Woken;
    }
    return which == WAIT_OBJECT_0 + 1 ? Woke::Readable : Woke::TimedOut;
}

void SocketWait::Wake() {
    SetEvent(system_->woken);
}

}  // namespace telikon::station
