#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "FakeSerialLine.h"

namespace telikon::testing {

// A module on the far end of a FakeSerialLine: parses the frames the console writes and answers
// them at once, from a 1024-byte memory. Hooks let a test bend single replies.
class FakeModule {
  public:
    enum class Command { Version, Write, Read, Restart };
    struct Frame {
        Command command;
        std::uint16_t address = 0;
        std::uint8_t count = 0;
        int index = 0;  // how many frames of this command came before it
    };

    // Plugs into the line's onByteWritten.
    explicit FakeModule(FakeSerialLine& line);

    std::array<std::uint8_t, 1024> memory{};

    // Version replies: each request takes the next of `versionReplies`, then `version`.
    // A silent module answers nothing at all.
    std::string version = "TELIKv2.1";
    std::deque<std::string> versionReplies;
    bool silent = false;

    // Whether a block write is stored (all are by default).
    std::function<bool(const Frame&)> storeWrite;
    // Bytes sent back after each block write (a chatty module).
    std::vector<std::uint8_t> writeAcknowledgement;
    // Replaces the reply to a block read: gets the frame and the correct reply (data and check
    // byte) and returns what is sent.
    std::function<std::vector<std::uint8_t>(const Frame&, std::vector<std::uint8_t>)> bendRead;

    // When a reply (to a version request, a block read or a write) starts to arrive after the
    // frame that asked for it, and how far apart its bytes come; at once and all together by
    // default. 8333 µs a byte is the line's own 1200 baud.
    std::function<std::int64_t(const Frame&)> replyDelayUs;
    std::int64_t byteTimeUs = 0;

    // Every complete frame, in order.
    std::vector<Frame> frames;
    int restarts = 0;

    int Count(Command command) const;

    // The reply a correct module gives to a block read: the data and its check byte.
    static std::vector<std::uint8_t> BlockReply(const std::uint8_t* data, std::size_t count);

  private:
    void Receive(std::uint8_t byte);
    void Complete(Frame frame);
    void Reply(const Frame& frame, const std::vector<std::uint8_t>& bytes);

    FakeSerialLine& line_;
    std::vector<std::uint8_t> partial_;
};

}  // namespace telikon::testing
