/*
 * Drives a ModuleEmulator with hand-built command frames and checks the bytes it replies, the
 * memory it keeps, its counters and its byte trace. The Fixture wraps one emulator and joins the
 * replies of each Receive call, keeping the full EmulatorOutput in `last` for tests that need
 * timing or the hang-up flag. The frames seen here are 'v' alone, and 'r' or 'w' with a two-byte
 * address, a one-byte count and CR, a write followed by its data. Faults are parsed from text by
 * ParseFault and handed to the emulator at construction.
 */
#include "ModuleEmulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmulatorFiles.h"

namespace telikon::emulator {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that callers can write shifted address parts without casts; each value is narrowed
// to one byte.
Bytes B(std::initializer_list<int> values) {
    return Bytes(values.begin(), values.end());
}
Bytes B(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Fills memory with i*7 cut to a byte (i=37 gives 259, stored as 3), so a write that lands shows
// up against an image that is not all zeros.
ConfigImage Counting() {
    ConfigImage memory{};
    for (std::size_t i = 0; i < memory.size(); ++i) {
        memory[i] = static_cast<std::uint8_t>(i * 7);
    }
    return memory;
}

struct Fixture {
    explicit Fixture(std::vector<Fault> faults = {}, ConfigImage memory = Counting())
        : module(memory, "1.00", std::move(faults)) {}

    // Feeds the bytes at `timeUs` and returns everything replied, in order.
    Bytes Feed(const Bytes& bytes, std::int64_t timeUs = 0) {
        // Cleared first, so `last` holds only this call's replies and hang-up flag.
        last = {};
        module.Receive(bytes, timeUs, last);
        // Joining the replies drops their send times; tests on pacing read `last` or the output
        // directly.
        Bytes reply;
        for (const auto& r : last.replies) {
            reply.insert(reply.end(), r.bytes.begin(), r.bytes.end());
        }
        return reply;
    }

    ModuleEmulator module;
    EmulatorOutput last;
};

Bytes ReadFrame(int address, int count) {
    // The address goes high byte first: 1022 is sent as 0x03, 0xFE.
    return B({'r', address >> 8, address & 0xFF, count, 0x0D});
}

Bytes WriteFrame(int address, const Bytes& data) {
    Bytes frame = B({'w', address >> 8, address & 0xFF, static_cast<int>(data.size()), 0x0D});
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

TEST(ModuleEmulator, AnswersVersionWithIdentificationAndText) {
    ModuleEmulator module(ConfigImage{}, "2.4-long");
    EmulatorOutput out;
    module.Receive(B("v"), 0, out);
    ASSERT_EQ(out.replies.size(), 1u);
    // The identification is followed by the version text cut to four bytes, "2.4-long" giving
    // "2.4-".
    EXPECT_EQ(out.replies[0].bytes, B("TELIKv2.4-"));  // at most 4 bytes of text
    EXPECT_EQ(module.Counters().versionRequests, 1);
}

TEST(ModuleEmulator, BlockReadCarriesDataAndCheckByte) {
    ConfigImage memory{};
    memory[3] = 'a';
    memory[4] = 'b';
    memory[5] = 'c';
    Fixture f({}, memory);
    // The check bytes here all bring the sum of data and check to zero modulo 256: 'a'+'b'+'c' is
    // 0x126, and 0x26 + 0xDA is 0x100.
    EXPECT_EQ(f.Feed(ReadFrame(3, 3)), B({'a', 'b', 'c', 0xDA}));

    // Beyond the 1024 bytes the module reads 0xFF; the check byte covers them too.
    memory[1022] = 0x12;
    memory[1023] = 0x34;
    Fixture g({}, memory);
    EXPECT_EQ(g.Feed(ReadFrame(1022, 4)), B({0x12, 0x34, 0xFF, 0xFF, 0xBC}));
    // A read far past the image is all 0xFF, and 0xFF + 0x01 is 0x100.
    EXPECT_EQ(g.Feed(ReadFrame(0x1234, 1)), B({0xFF, 0x01}));
}

TEST(ModuleEmulator, BlockWriteIsStoredWithoutReplyAndIsReadBack) {
    Fixture f({}, ConfigImage{});
    // Data bytes that look like commands are data.
    const Bytes data = B({'v', 'r', 0x0D, 'x', 0x00, 0xFF});
    // The count in the header decides how many bytes are data, so the 'v', 'r' and CR inside are
    // stored and neither answered nor counted as commands.
    EXPECT_TRUE(f.Feed(WriteFrame(480, data)).empty());
    EXPECT_EQ(f.module.Counters().blockWrites, 1);
    EXPECT_EQ(f.module.Counters().versionRequests, 0);
    Bytes back = f.Feed(ReadFrame(480, 6));
    // Drops the check byte so the rest compares with the written data.
    back.pop_back();
    EXPECT_EQ(back, data);

    // A write running past the end keeps what fits and drops the rest.
    f.Feed(WriteFrame(1022, B({1, 2, 3, 4})));
    EXPECT_EQ(f.module.Memory()[1022], 1);
    EXPECT_EQ(f.module.Memory()[1023], 2);
}

TEST(ModuleEmulator, AtLineRateRepliesLeaveOneBytePerCharacterTime) {
    ModuleEmulator module(ConfigImage{}, "1.00", {}, /*lineRate=*/true);
    EmulatorOutput out;
    module.Receive(ReadFrame(0, 2), 1000, out);
    // Two data bytes and a check byte, each sent alone one character time after the one before.
    ASSERT_EQ(out.replies.size(), 3u);
    for (std::size_t i = 0; i < out.replies.size(); ++i) {
        EXPECT_EQ(out.replies[i].bytes.size(), 1u);
        EXPECT_EQ(out.replies[i].sendAtUs,
                  1000 + static_cast<std::int64_t>(i + 1) * ModuleEmulator::kCharacterTimeUs);
    }
}

TEST(ModuleEmulator, FramesSplitAcrossChunksAndRestart) {
    Fixture f;
    const Bytes frame = ReadFrame(128, 121);
    EXPECT_TRUE(f.Feed(Bytes(frame.begin(), frame.begin() + 2), 0).empty());
    // The header's first two bytes came at 0, the rest at 10 ms, and the read is still served: 121
    // data bytes plus the check byte.
    EXPECT_EQ(f.Feed(Bytes(frame.begin() + 2, frame.end()), 10'000).size(), 122u);
    // The 'x' frame is counted as a restart and answered with nothing.
    EXPECT_TRUE(f.Feed(B("x!!!\r"), 20'000).empty());
    EXPECT_EQ(f.module.Counters().restarts, 1);
}

TEST(ModuleEmulator, BrokenFramesAreDroppedAndTheNextFrameIsServed) {
    Fixture f;
    // Header not closed by CR.
    EXPECT_TRUE(f.Feed(B({'r', 0, 3, 3, 'X'})).empty());
    // A write that stops half way, then a pause longer than any pacing.
    EXPECT_TRUE(f.Feed(B({'w', 0, 3, 10, 0x0D, 1, 2}), 1'000'000).empty());
    // The half-done write is dropped once more than kFrameGapUs passes, so it counts as the second
    // bad frame and leaves address 3 as it was.
    EXPECT_EQ(f.Feed(B("v"), 1'000'000 + ModuleEmulator::kFrameGapUs + 1), B("TELIKv1.00"));
    EXPECT_EQ(f.module.Counters().badFrames, 2);
    EXPECT_EQ(f.module.Memory()[3], Counting()[3]);
    // Bytes between frames are ignored.
    EXPECT_EQ(f.Feed(B({0x00, 0x0D, 'v'}), 3'000'000), B("TELIKv1.00"));
    // The 0x00 and the CR before the 'v' are the two stray bytes.
    EXPECT_EQ(f.module.Counters().strayBytes, 2);
}

TEST(ModuleEmulator, TraceRecordsEveryByteWithTimeFrameAndPosition) {
    Fixture f;
    f.Feed(B({0x55}), 5);
    f.Feed(ReadFrame(0, 2), 1000);
    f.Feed(B("v"), 2000);
    const auto& trace = f.module.Trace();
    // One stray byte, five of the read frame and one of the version request.
    ASSERT_EQ(trace.size(), 7u);
    EXPECT_EQ(trace[0].frame, '?');
    EXPECT_EQ(trace[1].frame, 'r');
    EXPECT_EQ(trace[1].position, 0);
    EXPECT_EQ(trace[5].position, 4);
    EXPECT_EQ(trace[5].timeUs, 1000);
    EXPECT_EQ(trace[6].frame, 'v');

    auto parsed = ParseTrace(FormatTrace(trace));
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), trace.size());
    for (std::size_t i = 0; i < trace.size(); ++i) {
        EXPECT_EQ((*parsed)[i].timeUs, trace[i].timeUs);
        EXPECT_EQ((*parsed)[i].byte, trace[i].byte);
        EXPECT_EQ((*parsed)[i].frame, trace[i].frame);
        EXPECT_EQ((*parsed)[i].position, trace[i].position);
    }
    // A trace line whose byte field cannot be read makes the whole parse fail.
    EXPECT_FALSE(ParseTrace("12 zz r 0\n").has_value());
}

Fault F(std::string_view text) {
    std::string error;
    auto fault = ParseFault(text, error);
    EXPECT_TRUE(fault.has_value()) << text << ": " << error;
    // On a parse failure the test is already marked failed; the default Fault only lets the test
    // go on.
    return fault.value_or(Fault{});
}

TEST(ModuleEmulatorFaults, VersionFaultsStrikeEveryTimeOrOnlyTheKth) {
    // With "@2" only the second version request goes unanswered; the first and third are served.
    Fixture silent2({F("silent@2")});
    EXPECT_FALSE(silent2.Feed(B("v")).empty());
    EXPECT_TRUE(silent2.Feed(B("v")).empty());
    EXPECT_FALSE(silent2.Feed(B("v")).empty());

    Fixture wrong({F("wrong-id")});
    // Without an occurrence the fault strikes on every request.
    EXPECT_EQ(wrong.Feed(B("v")), B("TELIKV1.00"));
    EXPECT_EQ(wrong.Feed(B("v")), B("TELIKV1.00"));
}

TEST(ModuleEmulatorFaults, ReadRepliesShortOrWithBadCheckByte) {
    ConfigImage memory{};
    memory[3] = 'a';
    memory[4] = 'b';
    memory[5] = 'c';
    Fixture shortReply({F("short-reply")}, memory);
    EXPECT_EQ(shortReply.Feed(ReadFrame(3, 3)), B("abc"));

    Fixture badCheck({F("bad-check@1")}, memory);
    // Only the first read gets a check byte one too high; the second is correct again.
    EXPECT_EQ(badCheck.Feed(ReadFrame(3, 3)), B({'a', 'b', 'c', 0xDB}));
    EXPECT_EQ(badCheck.Feed(ReadFrame(3, 3)), B({'a', 'b', 'c', 0xDA}));
}

TEST(ModuleEmulatorFaults, WriteFaults) {
    Fixture garbage({F("garbage-after-write@2")}, ConfigImage{});
    EXPECT_TRUE(garbage.Feed(WriteFrame(3, B({1}))).empty());
    // The second write alone is followed by at least eight stray bytes.
    EXPECT_GE(garbage.Feed(WriteFrame(3, B({1}))).size(), 8u);
    EXPECT_TRUE(garbage.Feed(WriteFrame(3, B({1}))).empty());

    Fixture ignore({F("ignore-write:0x1F0")}, ConfigImage{});
    ignore.Feed(WriteFrame(0x1EF, B({1, 2, 3})));
    EXPECT_EQ(ignore.module.Memory()[0x1EF], 1);
    // The three bytes cover 0x1EF to 0x1F1; only the byte at the named address is lost.
    EXPECT_EQ(ignore.module.Memory()[0x1F0], 0);
    EXPECT_EQ(ignore.module.Memory()[0x1F1], 3);

    // Only the first write to the address is lost: a retry lands.
    Fixture ignoreOnce({F("ignore-write:5@1")}, ConfigImage{});
    ignoreOnce.Feed(WriteFrame(3, B({9, 9, 9})));
    EXPECT_EQ(ignoreOnce.module.Memory()[5], 0);
    ignoreOnce.Feed(WriteFrame(3, B({9, 9, 9})));
    EXPECT_EQ(ignoreOnce.module.Memory()[5], 9);
}

TEST(ModuleEmulatorFaults, SlowRepliesAreScheduledLate) {
    Fixture slow({F("slow:300@2")});
    slow.Feed(B("v"), 1000);
    // The version reply is the first reply and stays on time; only the second is held back, the
    // value taken as milliseconds.
    EXPECT_EQ(slow.last.replies.at(0).sendAtUs, 1000);
    slow.Feed(ReadFrame(0, 1), 2000);
    EXPECT_EQ(slow.last.replies.at(0).sendAtUs, 2000 + 300'000);
}

TEST(ModuleEmulatorFaults, HangUpAfterKBytesDropsTheRest) {
    Fixture f({F("hangup:6")});
    EXPECT_EQ(f.Feed(B("v")), B("TELIKv1.00"));
    // "v" is the first byte, the read frame's five bytes are the second to sixth, so the read is
    // never answered.
    EXPECT_TRUE(f.Feed(ReadFrame(0, 4)).empty());  // its last byte is the 6th
    EXPECT_TRUE(f.last.hangUp);
    EXPECT_TRUE(f.module.HungUp());
    f.Feed(B("v"));
    EXPECT_TRUE(f.last.replies.empty());
    // Nothing after the hang-up is traced, only the six bytes received before it.
    EXPECT_EQ(f.module.Trace().size(), 6u);
}

TEST(ModuleEmulatorFaults, ParseAcceptsTheDocumentedForms) {
    struct Case {
        std::string_view text;
        FaultKind kind;
        int occurrence;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"silent", FaultKind::Silent, 0, 0},
        {"wrong-id@4", FaultKind::WrongIdentification, 4, 0},
        {"short-reply", FaultKind::ShortReply, 0, 0},
        {"bad-check@3", FaultKind::BadCheck, 3, 0},
        {"garbage-after-write", FaultKind::GarbageAfterWrite, 0, 0},
        {"ignore-write:0x1F0", FaultKind::IgnoreWrite, 0, 0x1F0},
        {"ignore-write:100@2", FaultKind::IgnoreWrite, 2, 100},
        {"slow", FaultKind::SlowReply, 0, kDefaultSlowReplyMs},
        {"slow:250@1", FaultKind::SlowReply, 1, 250},
        {"hangup:200", FaultKind::HangUp, 0, 200},
    };
    for (const auto& c : cases) {
        const Fault fault = F(c.text);
        EXPECT_EQ(fault.kind, c.kind) << c.text;
        EXPECT_EQ(fault.occurrence, c.occurrence) << c.text;
        EXPECT_EQ(fault.value, c.value) << c.text;
        // Formatting and parsing again keeps the value, checked here for every form.
        EXPECT_EQ(F(FormatFault(fault)).value, fault.value) << c.text;
    }
}

TEST(ModuleEmulatorFaults, ParseRejectsMalformedForms) {
    // Among these, silent takes no value, an occurrence must be at least 1, ignore-write and
    // hangup need a value, hangup takes no occurrence, and an address of 0x10000 is out of range.
    for (std::string_view text : {"", "loud", "silent:1", "silent@0", "silent@", "bad-check@x",
                                  "ignore-write", "ignore-write:0x10000", "ignore-write:12ab",
                                  "hangup", "hangup:5@2", "slow:-1", "slow:99999"}) {
        std::string error;
        EXPECT_FALSE(ParseFault(text, error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

}  // namespace
}  // namespace telikon::emulator
