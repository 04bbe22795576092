#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <span>
#include <thread>

#include "ModuleEmulator.h"

namespace telikon::test {

// The module emulator plays a module on the far end of the adapter's pseudo-terminal.
class FarEndModule {
  public:
    explicit FarEndModule(int fd) : fd_(fd) {
        termios raw{};
        tcgetattr(fd_, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd_, TCSANOW, &raw);
        thread_ = std::thread([this] { Serve(); });
    }
    ~FarEndModule() {
        stop_ = true;
        thread_.join();
    }

  private:
    void Serve() {
        emulator::ModuleEmulator module(ConfigImage{}, "2.07");
        const auto start = std::chrono::steady_clock::now();
        const auto now = [start] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now() - start)
                .count();
        };
        while (!stop_) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 20) != 1) {
                continue;
            }
            if ((watched.revents & POLLIN) == 0) {
                // Hung up while no slave side is open: nothing to read until one is.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::uint8_t bytes[256];
            const ssize_t got = ::read(fd_, bytes, sizeof bytes);
            if (got == 0) {
                return;  // pulled out: the far end is no pseudo-terminal any more
            }
            if (got < 0) {
                continue;  // no slave side open between operations
            }
            emulator::EmulatorOutput out;
            module.Receive(std::span(bytes, static_cast<std::size_t>(got)), now(), out);
            for (const emulator::Reply& reply : out.replies) {
                (void)!::write(fd_, reply.bytes.data(), reply.bytes.size());
            }
        }
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace telikon::test
