/*
 * Plays the module behind a FakeSerialLine: each byte the console writes reaches Receive, which
 * collects bytes in partial_ until a frame is complete. Complete records the frame, acts on the
 * 1024-byte memory and builds the reply, and Reply schedules it on the line through ServeAt, so
 * the console reads it like any served bytes. The test's hooks change whether writes are stored,
 * what a read returns and when a reply arrives. A write's data is still in partial_ when Complete
 * runs, so Receive clears it only afterwards.
 */
#include "FakeModule.h"

#include <algorithm>
#include <numeric>

namespace telikon::testing {

namespace {

// A read frame is exactly this long; a write frame adds count data bytes after it.
constexpr std::size_t kHeader = 5;  // command, address high, address low, count, CR

}  // namespace

FakeModule::FakeModule(FakeSerialLine& line) : line_(line) {
    // The line calls this for every accepted byte, after the write's duration has passed on the
    // clock.
    line_.onByteWritten = [this](std::uint8_t byte) { Receive(byte); };
}

// Counts the recorded frames with this command.
int FakeModule::Count(Command command) const {
    return static_cast<int>(std::count_if(
        frames.begin(), frames.end(), [command](const Frame& f) { return f.command == command; }));
}

// The check byte makes all bytes of the reply sum to 0 modulo 256: data 1, 2, 3 sum to 6, so the
// check byte is 0x100 - 6 = 0xFA. A sum of 0 gives 0x100, which the cast turns into 0.
std::vector<std::uint8_t> FakeModule::BlockReply(const std::uint8_t* data, std::size_t count) {
    std::vector<std::uint8_t> reply(data, data + count);
    const auto sum = std::accumulate(reply.begin(), reply.end(), 0u);
    reply.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    return reply;
}

void FakeModule::Receive(std::uint8_t byte) {
    partial_.push_back(byte);
    // The first byte of the frame in progress is its command letter.
    const std::uint8_t command = partial_.front();
    switch (command) {
        case 'v':
            partial_.clear();
            Complete({Command::Version});
            return;
        case 'x':
            // A restart frame is 5 bytes in all, the letter included, and gets no reply.
            if (partial_.size() == 5) {
                partial_.clear();
                Complete({Command::Restart});
            }
            return;
        case 'r':
        case 'w': {
            if (partial_.size() < kHeader) {
                return;
            }
            // The address is big-endian: bytes 0x01 and 0x20 give 0x0120, 288.
            const Frame frame{command == 'r' ? Command::Read : Command::Write,
                              static_cast<std::uint16_t>(partial_[1] << 8 | partial_[2]),
                              partial_[3]};
            // A read is complete with its header; a write waits for its data, so a count of 16
            // completes at 21 bytes. partial_ is cleared after Complete because Complete copies
            // the write's data out of it.
            if (command == 'r' || partial_.size() == kHeader + frame.count) {
                Complete(frame);
                partial_.clear();
            }
            return;
        }
        default:
            partial_.clear();  // noise: the module waits for the next command letter
    }
}

void FakeModule::Complete(Frame frame) {
    // Counted before the push, so the first frame of each command gets index 0.
    frame.index = Count(frame.command);
    frames.push_back(frame);
    switch (frame.command) {
        case Command::Version: {
            std::string reply = version;
            // A queued reply is used up even by a silent module.
            if (!versionReplies.empty()) {
                reply = versionReplies.front();
                versionReplies.pop_front();
            }
            if (!silent) {
                Reply(frame, std::vector<std::uint8_t>(reply.begin(), reply.end()));
            }
            return;
        }
        case Command::Restart:
            ++restarts;
            return;
        case Command::Write:
            // A write that storeWrite refuses leaves memory as it was but is still acknowledged.
            if (!storeWrite || storeWrite(frame)) {
                // Writes are clipped at the end of memory: address 1020 with 8 bytes stores only
                // 4, and an address of 1024 or more stores nothing.
                const std::size_t end =
                    std::min<std::size_t>(frame.address + frame.count, memory.size());
                if (frame.address < end) {
                    std::copy(partial_.begin() + kHeader,
                              partial_.begin() + static_cast<long>(kHeader + end - frame.address),
                              memory.begin() + frame.address);
                }
            }
            if (!silent) {
                Reply(frame, writeAcknowledgement);
            }
            return;
        case Command::Read: {
            // Bytes past the end of memory read as 0.
            std::vector<std::uint8_t> data(frame.count, 0);
            for (std::size_t i = 0; i < frame.count; ++i) {
                if (frame.address + i < memory.size()) {
                    data[i] = memory[frame.address + i];
                }
            }
            std::vector<std::uint8_t> reply = BlockReply(data.data(), data.size());
            // The hook gets the correct reply with its check byte; whatever it returns is sent,
            // unless the module is silent.
            if (bendRead) {
                reply = bendRead(frame, std::move(reply));
            }
            if (!silent) {
                Reply(frame, reply);
            }
            return;
        }
    }
}

void FakeModule::Reply(const Frame& frame, const std::vector<std::uint8_t>& bytes) {
    // The delay counts from the line's clock as the frame's last byte is written; with byteTimeUs
    // each later byte comes that much after the one before.
    const std::int64_t delayUs = replyDelayUs ? replyDelayUs(frame) : 0;
    line_.ServeAt(line_.NowUs() + delayUs, bytes, byteTimeUs);
}

}  // namespace telikon::testing
