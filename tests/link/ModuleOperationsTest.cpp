/*
 * Tests SendConfiguration, ReadConfiguration, QueryModuleVersion and WriteEepromDump against a
 * ModuleRig. The tests check the bytes on the line, the order of drains and reads, the log,
 * alerts, journal, steps and progress sent to the events, and what ends up in the image, the
 * module's memory and the working folder. OperationsTest fills the image and the module's memory
 * with different patterns, so a byte copied the wrong way shows, and seeds the log, so a test can
 * tell whether an operation clears or replaces it. Failures are made by bending the fake module or
 * the line: short replies, lost writes, silence, hang-ups and failed bytes. EepromDumpTest works
 * in a temporary current folder and restores the previous one afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ImageLayout.h"
#include "LinkRig.h"
#include "ModuleOperations.h"
#include "TempDir.h"

namespace telikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::FakeModule;
using testing::ModuleRig;

// The log every operation starts with after a successful connection on the rig's port.
constexpr const char* kConnected = "Otwarcie portu COM1\r\nNawiązywanie połączenia...\r\n";

// Layout of a command frame: command, address high byte, address low byte, count, 0x0D; Frame('w',
// 480, 32) gives 0x77 0x01 0xE0 0x20 0x0D.
Bytes Frame(std::uint8_t command, std::uint16_t address, std::uint8_t count) {
    return {command, static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address & 0xFF), count, 0x0D};
}

void Append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

// from + length must stay inside the image, since the iterators are not checked.
Bytes Slice(const ConfigImage& image, std::size_t from, std::size_t length) {
    return Bytes(image.begin() + from, image.begin() + from + length);
}

// Reading modules: the whole reply short by one byte, for every read frame at `address`.
std::function<Bytes(const FakeModule::Frame&, Bytes)> ShortRepliesAt(std::uint16_t address,
                                                                     int* remaining = nullptr) {
    // With a counter, only the first *remaining matching replies are shortened, because of the
    // post-decrement; 8 spoils exactly one read of eight tries. Without one, every read at that
    // address fails.
    return [address, remaining](const FakeModule::Frame& frame, Bytes reply) {
        if (frame.address == address && (remaining == nullptr || (*remaining)-- > 0)) {
            reply.pop_back();
        }
        return reply;
    };
}

class OperationsTest : public ::testing::Test, protected ModuleRig {
  protected:
    // image[i] = i·7 + 1 and memory[i] = 0xA5 ^ i·13, both mod 256, so the two rarely agree and a
    // wrong source shows.
    OperationsTest() {
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        for (std::size_t i = 0; i < module.memory.size(); ++i) {
            module.memory[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 13));
        }
        // A leftover line lets tests see whether an operation clears the log ("[log cleared]") or
        // replaces it ("[log replaces]").
        events.log = "text of an earlier command\r\n";
    }

    bool Send() { return SendConfiguration(link, image, port, events).ok(); }
    // A read as the console and the tool make it: the image taken over, the dump on request.
    bool Read(bool dump = false) {
        // The image is taken over only on success, so a failed read leaves it as it was.
        const ModuleRead read = ReadConfiguration(link, image, port, events);
        if (!read.result.ok()) {
            return false;
        }
        image = read.image;
        if (dump) {
            (void)WriteEepromDump(image, events);
        }
        return true;
    }
    bool Version() { return QueryModuleVersion(link, port, events).ok(); }

    // Counts clock sleeps of exactly `us` microseconds; 500 ms is the pause after a failed
    // comparison.
    int Pauses(std::int64_t us) const {
        int count = 0;
        for (const auto& sleep : clock.Sleeps()) {
            count += sleep.untilUs - sleep.fromUs == us;
        }
        return count;
    }
    // Every read as "<what>@<writes before it>": "drain" for a drain on a quiet line, "end" for
    // the wait for nothing to follow a reply, else the number of bytes asked.
    std::vector<std::string> Reads() const {
        std::vector<std::string> reads;
        for (const auto& read : line.reads) {
            std::string what = std::to_string(read.requested);
            // A drain is a 1-byte read with a 740 ms timeout; the end wait is a 1-byte read under
            // 20 ms.
            if (read.requested == 1 && read.timeout == std::chrono::milliseconds(740)) {
                what = "drain";
            } else if (read.requested == 1 && read.timeout < std::chrono::milliseconds(20)) {
                what = "end";
            }
            reads.push_back(what + "@" + std::to_string(read.afterWrites));
        }
        return reads;
    }
    // Counts write frames at one block's address, that is, how often that block was written.
    int WritesAt(std::uint16_t address) const {
        int count = 0;
        for (const auto& frame : module.frames) {
            count += frame.command == FakeModule::Command::Write && frame.address == address;
        }
        return count;
    }

    ConfigImage image{};
};

TEST_F(OperationsTest, SendWritesEachBlockVerifiesItAndRestartsTheModule) {
    const ConfigImage before = image;
    const Bytes moduleHead = Slice(module.memory, 0, 3);
    ASSERT_TRUE(Send());

    EXPECT_EQ(events.log, std::string(kConnected) +
                              "Zapis bloku 1...\r\nWeryfikacja ...OK.\r\n"
                              "Zapis bloku 2...\r\nWeryfikacja ...OK.\r\n"
                              "Zapis bloku 3...\r\nWeryfikacja ...OK.\r\n"
                              "Ładowanie konfiguracji zakończone.\r\n"
                              "Restart modułu z nową konfiguracją...OK.\r\n");
    EXPECT_EQ(events.journal[0], "[log cleared]");
    EXPECT_TRUE(events.alerts.empty());

    // Blocks are 3..127 (125 bytes), 128..248 (121) and 480..511 (32), each written and then read
    // back, between the 'v' and the restart frame.
    Bytes expected{'v'};
    Append(expected, Frame('w', 3, 125));
    Append(expected, Slice(image, 3, 125));
    Append(expected, Frame('r', 3, 125));
    Append(expected, Frame('w', 128, 121));
    Append(expected, Slice(image, 128, 121));
    Append(expected, Frame('r', 128, 121));
    Append(expected, Frame('w', 480, 32));
    Append(expected, Slice(image, 480, 32));
    Append(expected, Frame('r', 480, 32));
    Append(expected, {0x78, 0x21, 0x21, 0x21, 0x0D});
    EXPECT_EQ(line.WrittenBytes(), expected);

    // Block 1 drains before its write as well; blocks 2 and 3 do not.
    const std::vector<std::string> reads{
        "drain@0",   "10@1",                                            // connection
        "drain@1",   "drain@131", "126@136", "end@136",   "drain@136",  // block 1
        "drain@262", "122@267",   "end@267", "drain@267",               // block 2
        "drain@304", "33@309",    "end@309", "drain@309",               // block 3
    };
    // Write counts add up: 1 + 5 + 125 = 131 before block 1's read frame and 136 after it, when
    // its 126 bytes (125 and the check byte) are read; block 2 adds 5 + 121 + 5 to reach 267,
    // block 3 adds 5 + 32 + 5 to reach 309.
    EXPECT_EQ(Reads(), reads);

    // Bytes 4 and 5 go out as 0 and stay 0 in the image; nothing else in it changes.
    EXPECT_EQ(image[4], 0);
    EXPECT_EQ(image[5], 0);
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i != 4 && i != 5) {
            ASSERT_EQ(image[i], before[i]) << i;
        }
    }
    for (const ByteRange& range : kWriteRanges) {
        EXPECT_EQ(Slice(module.memory, range.offset, range.length),
                  Slice(image, range.offset, range.length));
    }
    // Bytes 0..2 lie before the first write range and byte 249 between blocks 2 and 3, so the
    // module keeps its own values there.
    EXPECT_EQ(Slice(module.memory, 0, 3), moduleHead);
    EXPECT_NE(module.memory[249], image[249]);
    EXPECT_EQ(module.restarts, 1);
    EXPECT_FALSE(line.isOpen);
    // A clean send makes no 500 ms pause.
    EXPECT_EQ(Pauses(500'000), 0);
}

TEST_F(OperationsTest, SendIgnoresWhateverTheModuleAnswersToWrites) {
    // Sixty-four bytes answer each write, yet no alert and no extra write follow.
    module.writeAcknowledgement = Bytes(64, 0x55);
    EXPECT_TRUE(Send());
    EXPECT_TRUE(events.alerts.empty());
    EXPECT_EQ(module.Count(FakeModule::Command::Write), 3);
}

TEST_F(OperationsTest, SendRewritesABlockThatDidNotVerify) {
    // Frame index 1 at address 128 is lost, so block 2's read-back differs once and the block is
    // written again, with one pause.
    module.storeWrite = [](const FakeModule::Frame& frame) {
        return !(frame.address == 128 && frame.index == 1);  // the first write of block 2
    };
    EXPECT_TRUE(Send());
    EXPECT_NE(events.log.find("Zapis bloku 2...\r\nWeryfikacja ...Ponowny zapis.\r\n"
                              "Zapis bloku 2...\r\nWeryfikacja ...OK.\r\n"),
              std::string::npos);
    EXPECT_EQ(WritesAt(128), 2);
    EXPECT_EQ(Pauses(500'000), 1);
    EXPECT_TRUE(events.alerts.empty());
}

TEST_F(OperationsTest, SendStopsAfterFourFailedComparisons) {
    // Block 2 is never stored. After four failed comparisons, each followed by a pause, the send
    // stops with an alert naming block 2; block 3 is never written and the module is not
    // restarted.
    module.storeWrite = [](const FakeModule::Frame& frame) { return frame.address != 128; };
    EXPECT_FALSE(Send());

    std::string expected = std::string(kConnected) + "Zapis bloku 1...\r\nWeryfikacja ...OK.\r\n";
    for (int i = 0; i < 4; ++i) {
        expected += "Zapis bloku 2...\r\nWeryfikacja ...Ponowny zapis.\r\n";
    }
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(events.alerts, std::vector<std::string>{"Błąd weryfikacji 2"});
    EXPECT_EQ(Pauses(500'000), 4);  // the fourth included
    EXPECT_EQ(WritesAt(480), 0);
    EXPECT_EQ(module.restarts, 0);
    EXPECT_FALSE(line.isOpen);
}

TEST_F(OperationsTest, SendGivesUpBlockOneWhenNoReadBackArrives) {
    module.bendRead = ShortRepliesAt(3);
    EXPECT_FALSE(Send());

    std::string expected = kConnected;
    for (int i = 0; i < 4; ++i) {
        expected += "Zapis bloku 1...\r\nWeryfikacja ...";
    }
    EXPECT_EQ(events.log, expected);
    EXPECT_EQ(events.alerts, std::vector<std::string>{"Błąd weryfikacji 1"});
    // Four attempts, each with a read-back of eight tries, give 32 reads. No comparison happens,
    // so there is no pause, and the log line stays unfinished.
    EXPECT_EQ(module.Count(FakeModule::Command::Read), 4 * 8);
    EXPECT_EQ(WritesAt(128), 0);
    EXPECT_EQ(Pauses(500'000), 0);
    // Bytes 4 and 5 are zeroed once the send starts, even though block 1 fails.
    EXPECT_EQ(image[4], 0);
    EXPECT_EQ(image[5], 0);
    EXPECT_FALSE(line.isOpen);
}

TEST_F(OperationsTest, FailedReadBackOfALaterBlockIsShownAndTheBlockRewritten) {
    for (const std::size_t block : {2u, 3u}) {
        SCOPED_TRACE(block);
        ModuleRig rig;
        // Ranges are numbered from 1 in the log, hence block - 1.
        const ByteRange range = kWriteRanges[block - 1];
        int shortReplies = 8;  // one whole read-back
        rig.module.bendRead =
            ShortRepliesAt(static_cast<std::uint16_t>(range.offset), &shortReplies);

        EXPECT_TRUE(SendConfiguration(rig.link, image, port, rig.events).ok());
        const std::string n = std::to_string(block);
        EXPECT_EQ(rig.events.alerts, std::vector<std::string>{"Błąd odczytu " + n + "."});
        EXPECT_NE(
            rig.events.log.find("Zapis bloku " + n + "...\r\nWeryfikacja ...Ponowny zapis.\r\n" +
                                "Zapis bloku " + n + "...\r\nWeryfikacja ...OK.\r\n"),
            std::string::npos);
        EXPECT_EQ(rig.module.restarts, 1);
        // The box first, then the log line and the pause.
        const auto box = std::find(rig.events.journal.begin(), rig.events.journal.end(),
                                   "alert: Błąd odczytu " + n + ".");
        ASSERT_NE(box, rig.events.journal.end());
        ASSERT_NE(std::next(box), rig.events.journal.end());
        EXPECT_EQ(*std::next(box), "log: Ponowny zapis.\r\n");
        EXPECT_EQ(std::count_if(rig.clock.Sleeps().begin(), rig.clock.Sleeps().end(),
                                [](const auto& s) { return s.untilUs - s.fromUs == 500'000; }),
                  1);
    }
}

TEST_F(OperationsTest, HungUpLineShowsWriteErrorOnceAndFailsTheSend) {
    // 'v' plus 60 bytes: the 5-byte frame of block 1 and 55 of its data bytes, then the line is
    // gone.
    line.hangUpAfter = 1 + 60;  // in the middle of block 1
    const OperationResult result = SendConfiguration(link, image, port, events);
    EXPECT_EQ(result.failure, OperationFailure::WriteError);
    EXPECT_EQ(result.block, 1);
    // The hang-up shows "Write error" once, and block 1's failed verification follows it.
    EXPECT_EQ(events.alerts, (std::vector<std::string>{"Write error", "Błąd weryfikacji 1"}));
    EXPECT_FALSE(line.isOpen);
}

// A restart frame cut anywhere never reaches the module as a restart: the send says so and fails,
// though every block is written and verified.
TEST_F(OperationsTest, RestartCutAtAnyByteFailsTheSend) {
    // 309 writes: the 'v', block 1 (5 + 125 and a 5-byte read frame), block 2 (126 + 5), block 3
    // (37 + 5), the same count as the reads in the first send test.
    constexpr std::size_t kRestartStart = 1 + 130 + 5 + 126 + 5 + 37 + 5;  // writes before it
    for (const bool hangUp : {false, true}) {
        // A line gone before the first restart byte already fails block 3's read-back.
        for (std::size_t cut = hangUp ? 1 : 0; cut < 5; ++cut) {
            SCOPED_TRACE((hangUp ? "hang-up at byte " : "failed byte ") + std::to_string(cut));
            ModuleRig rig;
            if (hangUp) {
                rig.line.hangUpAfter = kRestartStart + cut;
            } else {
                rig.line.failingWrites = {kRestartStart + cut};
            }
            const OperationResult result = SendConfiguration(rig.link, image, port, rig.events);
            EXPECT_EQ(result.failure, OperationFailure::RestartNotDelivered);
            EXPECT_TRUE(rig.events.log.ends_with(
                "Ładowanie konfiguracji zakończone.\r\n"
                "Restart modułu z nową konfiguracją...błąd zapisu.\r\n"
                "Konfiguracja została zapisana, ale moduł nie został zrestartowany.\r\n"))
                << rig.events.log;
            EXPECT_EQ(rig.events.alerts, std::vector<std::string>{"Write error"});
            // The count includes the byte that failed or met the hang-up, and none after it.
            EXPECT_EQ(rig.line.written.size(), kRestartStart + cut + 1);  // nothing after the cut
            EXPECT_EQ(rig.module.restarts, 0);
            EXPECT_FALSE(rig.line.isOpen);
        }
    }
}

TEST_F(OperationsTest, SendReportsProgressUpToTheEnd) {
    // Losing frame 0 forces one rewrite, which shows up as a larger total in the progress reports.
    module.storeWrite = [](const FakeModule::Frame& frame) { return frame.index != 0; };
    ASSERT_TRUE(Send());
    ASSERT_FALSE(events.progress.empty());
    int lastDone = 0;
    for (const auto& [done, total] : events.progress) {
        EXPECT_LE(done, total);
        EXPECT_GE(done, lastDone);
        lastDone = done;
    }
    EXPECT_EQ(events.progress.back().first, events.progress.back().second);
    EXPECT_GT(events.progress.back().second,
              events.progress.front().second);  // grew with the retry
}

// The steps say what the log says, as data: each attempt of a block, a retry only when another
// attempt follows, and nothing more once an operation has failed.
TEST_F(OperationsTest, StepsFollowTheOperation) {
    using Kind = OperationStep::Kind;
    const OperationStep connecting{Kind::Connecting};
    const auto writing = [](int block, int attempt) {
        return OperationStep{Kind::WritingBlock, block, attempt};
    };
    const auto verified = [](int block, int attempt) {
        return OperationStep{Kind::BlockVerified, block, attempt};
    };
    const auto retried = [](int block, int attempt) {
        return OperationStep{Kind::BlockRetried, block, attempt};
    };
    const auto reading = [](int block) { return OperationStep{Kind::ReadingBlock, block}; };
    const auto read = [](int block) { return OperationStep{Kind::BlockRead, block}; };
    struct Case {
        const char* name;
        std::function<void(FakeModule&)> bend;
        bool send;
        std::vector<OperationStep> steps;
    };
    // Each attempt is announced; BlockRetried appears only when another attempt follows, so block
    // 1's fourth attempt has no retry step, and a failure emits nothing after the failing step.
    const std::vector<Case> cases{
        {"send, block 2 written twice",
         [](FakeModule& m) {
             m.storeWrite = [](const FakeModule::Frame& f) {
                 return !(f.address == 128 && f.index == 1);
             };
         },
         true,
         {connecting, writing(1, 1), verified(1, 1), writing(2, 1), retried(2, 1), writing(2, 2),
          verified(2, 2), writing(3, 1), verified(3, 1), OperationStep{Kind::Restarting}}},
        {"send, block 1 never read back",
         [](FakeModule& m) { m.bendRead = ShortRepliesAt(3); },
         true,
         {connecting, writing(1, 1), retried(1, 1), writing(1, 2), retried(1, 2), writing(1, 3),
          retried(1, 3), writing(1, 4)}},
        {"send, no module", [](FakeModule& m) { m.silent = true; }, true, {connecting}},
        {"read",
         [](FakeModule&) {},
         false,
         {connecting, reading(1), read(1), reading(2), read(2), reading(3), read(3)}},
        {"read, block 2 never comes",
         [](FakeModule& m) { m.bendRead = ShortRepliesAt(128); },
         false,
         {connecting, reading(1), read(1), reading(2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps each case's steps apart.
        ModuleRig rig;
        c.bend(rig.module);
        if (c.send) {
            (void)SendConfiguration(rig.link, image, port, rig.events);
        } else {
            (void)ReadConfiguration(rig.link, image, port, rig.events);
        }
        EXPECT_EQ(rig.events.steps, c.steps);
    }
}

// The station's probe has just been answered on the open link: the send takes that module as
// its connection and logs as a plain send, unless the answer cannot stand for one.
TEST_F(OperationsTest, SendOnAProbesAnswerAsksAgainOnlyWhenItMust) {
    struct Case {
        const char* name;
        std::string probeReply;
        bool closedSince;
        int versionRequests;  // the probe's included
    };
    const std::vector<Case> cases{
        {"answered", "TELIKv2.1", false, 1},
        {"port closed since", "TELIKv2.1", true, 2},
        {"not a module's answer", "TELIKV2.1", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleRig rig;
        rig.module.versionReplies = {c.probeReply};
        ASSERT_TRUE(rig.link.Open(port, rig.events).ok());
        VersionReply reply{};
        rig.link.RequestVersion(reply);
        if (c.closedSince) {
            rig.link.Close();
        }
        ConfigImage sent = image;
        const OperationResult result = SendConfiguration(rig.link, sent, port, reply, rig.events);
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.moduleReply, "TELIKv2.1");
        EXPECT_EQ(rig.module.Count(FakeModule::Command::Version), c.versionRequests);
        EXPECT_EQ(rig.events.log, std::string(kConnected) +
                                      "Zapis bloku 1...\r\nWeryfikacja ...OK.\r\n"
                                      "Zapis bloku 2...\r\nWeryfikacja ...OK.\r\n"
                                      "Zapis bloku 3...\r\nWeryfikacja ...OK.\r\n"
                                      "Ładowanie konfiguracji zakończone.\r\n"
                                      "Restart modułu z nową konfiguracją...OK.\r\n");
        EXPECT_EQ(rig.events.steps.front(), OperationStep{OperationStep::Kind::Connecting});
        EXPECT_EQ(rig.events.progress.back().first, rig.events.progress.back().second);
        // Block 1 is written only after a drain, however the module was found.
        EXPECT_TRUE(
            std::any_of(rig.line.reads.begin(), rig.line.reads.end(), [&](const auto& read) {
                // afterWrites equal to the number of version requests means the drain came after
                // the last 'v' and before block 1's write frame.
                return read.timeout == std::chrono::milliseconds(740) &&
                       read.afterWrites == static_cast<std::size_t>(c.versionRequests);
            }));
        EXPECT_EQ(rig.module.restarts, 1);
        EXPECT_FALSE(rig.line.isOpen);
    }
}

TEST_F(OperationsTest, ReadReplacesTheThreeReadRangesOnly) {
    const ConfigImage before = image;
    ASSERT_TRUE(Read());

    EXPECT_EQ(events.log, std::string(kConnected) +
                              "Odczyt bloku 1...\r\nOdczyt bloku 2...\r\nOdczyt bloku 3...\r\n"
                              "Odczyt konfiguracji zakończony.\r\n");
    // Read ranges are 0..127, 128..248 and 490..521, unlike the write ranges.
    Bytes expected{'v'};
    Append(expected, Frame('r', 0, 128));
    Append(expected, Frame('r', 128, 121));
    Append(expected, Frame('r', 490, 32));
    EXPECT_EQ(line.WrittenBytes(), expected);
    // Each block read follows a drain.
    const std::vector<std::string> reads{"drain@0",  "10@1",    "drain@1", "129@6",
                                         "end@6",    "drain@6", "122@11",  "end@11",
                                         "drain@11", "33@16",   "end@16"};
    EXPECT_EQ(Reads(), reads);

    for (std::size_t i = 0; i < image.size(); ++i) {
        // Bytes outside the read ranges keep the image's earlier values.
        const bool read = i <= 248 || (i >= 490 && i <= 521);
        ASSERT_EQ(image[i], read ? module.memory[i] : before[i]) << i;
    }
    EXPECT_FALSE(line.isOpen);
    EXPECT_TRUE(events.alerts.empty());
}

TEST_F(OperationsTest, ReadThatFailsInAnyBlockLeavesTheImageAsItWas) {
    for (const std::size_t block : {1u, 2u, 3u}) {
        SCOPED_TRACE(block);
        ModuleRig rig;
        rig.module.bendRead =
            ShortRepliesAt(static_cast<std::uint16_t>(kReadRanges[block - 1].offset));
        test::TempDir folder;
        const fs::path previous = fs::current_path();
        // The read runs in an empty temporary folder so that any file it might leave there would
        // show; the old folder is restored right after the call.
        fs::current_path(folder.path());
        const ConfigImage before = image;

        const ModuleRead read = ReadConfiguration(rig.link, image, port, rig.events);
        fs::current_path(previous);

        EXPECT_EQ(read.result.failure, OperationFailure::BlockRead);
        EXPECT_EQ(read.result.block, static_cast<int>(block));
        EXPECT_EQ(read.result.message, "Błąd odczytu " + std::to_string(block) + ".");
        // The returned image equals the one passed in, so the caller's image needs no restoring.
        EXPECT_EQ(read.image, before);
        const std::string n = std::to_string(block);
        EXPECT_EQ(rig.events.alerts, std::vector<std::string>{"Błąd odczytu " + n + "."});
        EXPECT_TRUE(rig.events.log.ends_with("Odczyt bloku " + n + "...\r\n"));
        EXPECT_TRUE(fs::is_empty(folder.path()));
        EXPECT_FALSE(rig.line.isOpen);
    }
}

class EepromDumpTest : public OperationsTest {
  protected:
    // Members are built first, so the temporary folder exists before it becomes the current path;
    // the destructor restores the old path before the folder is removed.
    EepromDumpTest() : previous_(fs::current_path()) { fs::current_path(folder.path()); }
    ~EepromDumpTest() override { fs::current_path(previous_); }

    test::TempDir folder;

  private:
    fs::path previous_;
};

TEST_F(EepromDumpTest, CompleteReadWithTheOptionDumpsTheFirst512Bytes) {
    const ConfigImage before = image;
    ASSERT_TRUE(Read(/*dump=*/true));
    const Bytes dump = test::ReadBytes(folder / "eeprom.bin");
    ASSERT_EQ(dump.size(), 512u);
    EXPECT_EQ(dump, Slice(image, 0, 512));
    // Bytes 249..489 are not read, so the dump carries the image's earlier values there.
    EXPECT_EQ(Bytes(dump.begin() + 249, dump.begin() + 490), Slice(before, 249, 241));
    // A single entry means no temporary file was left next to the dump.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(EepromDumpTest, DumpThatCannotBeWrittenIsLoggedAndTouchesNoOtherFile) {
    // It cannot take the dump's name: the log says so, nothing is left behind.
    fs::create_directories(folder / "eeprom.bin" / "inside");
    EXPECT_TRUE(Read(/*dump=*/true));
    EXPECT_TRUE(
        events.log.ends_with("Odczyt konfiguracji zakończony.\r\n"
                             "Nie można zapisać pliku eeprom.bin w folderze " +
                             folder.path().string() + ".\r\n"));
    EXPECT_TRUE(fs::is_directory(folder / "eeprom.bin" / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
    // The failed dump is only logged, and the read still succeeds and keeps its bytes.
    EXPECT_EQ(Slice(image, 0, 3), Slice(module.memory, 0, 3));  // the read itself stands
}

// Names planted where the dump or its temporary file would go are replaced, never written
// through: the files they point to keep their bytes.
TEST_F(EepromDumpTest, DumpNeverWritesThroughAPlantedLink) {
    test::TempDir elsewhere;
    test::WriteBytes(elsewhere / "victim", {1, 2, 3});
    std::error_code error;
    fs::create_symlink(elsewhere / "victim", folder / "eeprom.bin.tmp", error);
    if (error) {
        // MinGW's library makes no links; the Windows writer's own test plants one itself.
        GTEST_SKIP() << "no symbolic link could be made here: " << error.message();
    }
    ASSERT_TRUE(Read(/*dump=*/true));
    // The victim keeps its bytes after the link at the temporary name.
    EXPECT_EQ(test::ReadBytes(elsewhere / "victim"), (Bytes{1, 2, 3}));
    EXPECT_EQ(test::ReadBytes(folder / "eeprom.bin"), Slice(image, 0, 512));

    fs::remove(folder / "eeprom.bin");
    fs::create_symlink(elsewhere / "victim", folder / "eeprom.bin");
    ASSERT_TRUE(Read(/*dump=*/true));
    EXPECT_EQ(test::ReadBytes(elsewhere / "victim"), (Bytes{1, 2, 3}));
    // After a link at the dump's own name, the dump replaces the link with a plain file.
    EXPECT_FALSE(fs::is_symlink(folder / "eeprom.bin"));
    EXPECT_EQ(test::ReadBytes(folder / "eeprom.bin"), Slice(image, 0, 512));
}

TEST_F(OperationsTest, VersionShowsTheReplyAsTheModuleSentIt) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"TELIKv", "TELIKv"},
        {"TELIKv1.00", "TELIKv1.00"},
        {"TELIKv\x01\xB3z", "TELIKv\x01łz"},  // control character, code page 1250 letter
        {"TELIKv1.234", "TELIKv1.23"},        // at most 10 bytes are read
    };
    for (const auto& [sent, shown] : cases) {
        module.version = sent;
        ASSERT_TRUE(Version()) << sent;
        EXPECT_EQ(events.log, std::string(kConnected) + "Wersja modułu : " + shown + "\r\n");
        // A version query replaces the log, unlike a send, which clears it.
        EXPECT_EQ(events.journal.front(), "[log replaces]");
        EXPECT_FALSE(line.isOpen);
    }
    EXPECT_EQ(line.WrittenBytes(), Bytes(cases.size(), 'v'));
}

TEST_F(OperationsTest, EveryOperationEndsCleanlyWhenNoModuleAnswers) {
    const std::vector<std::pair<const char*, std::function<bool()>>> operations{
        {"send", [this] { return Send(); }},
        {"read", [this] { return Read(); }},
        {"version", [this] { return Version(); }},
    };
    module.silent = true;
    const ConfigImage before = image;
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // Alerts are cleared between operations, but the log is not, since each operation starts
        // its own log.
        events.alerts.clear();
        EXPECT_FALSE(operation());
        EXPECT_EQ(events.log, std::string(kConnected) + "Brak połączenia z modułem.\r\n");
        EXPECT_EQ(events.alerts, std::vector<std::string>{"Brak połączenia."});
        EXPECT_EQ(image, before);  // a send has not touched bytes 4 and 5 yet
        EXPECT_FALSE(line.isOpen);
    }
}

TEST_F(OperationsTest, EveryOperationEndsCleanlyWhenThePortDoesNotOpen) {
    line.openError = PortOpenError::NoSuchDevice;
    EXPECT_FALSE(Send());
    EXPECT_FALSE(Read());
    EXPECT_FALSE(Version());
    // Each operation raises the open failure once and writes nothing to the line.
    EXPECT_EQ(events.alerts, std::vector<std::string>(3, "Błąd otwarcia portu COM1 !"));
    EXPECT_TRUE(line.written.empty());
}

}  // namespace
}  // namespace telikon
