#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakeModule.h"
#include "FakeSerialLine.h"
#include "ImageLayout.h"
#include "ModuleOperations.h"
#include "RecordingUi.h"
#include "SerialLink.h"
#include "TempDir.h"

namespace telikon {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::FakeClock;
using testing::FakeModule;
using testing::FakeSerialLine;
using testing::RecordingUi;

constexpr const char* kConnected = "Otwarcie portu COM1\r\nNawiązywanie połączenia...\r\n";

Bytes Frame(std::uint8_t command, std::uint16_t address, std::uint8_t count) {
    return {command, static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address & 0xFF), count, 0x0D};
}

void Append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

Bytes Slice(const ConfigImage& image, std::size_t from, std::size_t length) {
    return Bytes(image.begin() + from, image.begin() + from + length);
}

// Reading modules: the whole reply short by one byte, for every read frame at `address`.
std::function<Bytes(const FakeModule::Frame&, Bytes)> ShortRepliesAt(std::uint16_t address,
                                                                     int* remaining = nullptr) {
    return [address, remaining](const FakeModule::Frame& frame, Bytes reply) {
        if (frame.address == address && (remaining == nullptr || (*remaining)-- > 0)) {
            reply.pop_back();
        }
        return reply;
    };
}

class OperationsTest : public ::testing::Test {
  protected:
    OperationsTest() {
        for (std::size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        for (std::size_t i = 0; i < module.memory.size(); ++i) {
            module.memory[i] = static_cast<std::uint8_t>(0xA5 ^ (i * 13));
        }
        ui.pane = "text of an earlier command\r\n";
    }

    bool Send() { return SendConfiguration(link, image, port, ui.Ui()); }
    bool Read(std::string_view commandLine = "") {
        return ReadConfiguration(link, image, port, ui.Ui(), commandLine);
    }
    bool Version() { return QueryModuleVersion(link, port, ui.Ui()); }

    int Pauses(std::int64_t us) const {
        int count = 0;
        for (const auto& sleep : clock.Sleeps()) {
            count += sleep.untilUs - sleep.fromUs == us;
        }
        return count;
    }
    // Every read as (bytes asked, writes before it); a drain asks for 64.
    using ReadAt = std::pair<std::size_t, std::size_t>;
    std::vector<ReadAt> Reads() const {
        std::vector<ReadAt> reads;
        for (const auto& read : line.reads) {
            reads.emplace_back(read.requested, read.afterWrites);
        }
        return reads;
    }
    int WritesAt(std::uint16_t address) const {
        int count = 0;
        for (const auto& frame : module.frames) {
            count += frame.command == FakeModule::Command::Write && frame.address == address;
        }
        return count;
    }

    FakeClock clock;
    FakeSerialLine line{clock};
    FakeModule module{line};
    SerialLink link{line.Factory(), clock};
    RecordingUi ui;
    PortName port{"COM1", "/dev/fake"};
    ConfigImage image{};
};

TEST_F(OperationsTest, SendWritesEachBlockVerifiesItAndRestartsTheModule) {
    const ConfigImage before = image;
    const Bytes moduleHead = Slice(module.memory, 0, 3);
    ASSERT_TRUE(Send());

    EXPECT_EQ(ui.pane, std::string(kConnected) +
                           "Zapis bloku 1...\r\nWeryfikacja ...OK.\r\n"
                           "Zapis bloku 2...\r\nWeryfikacja ...OK.\r\n"
                           "Zapis bloku 3...\r\nWeryfikacja ...OK.\r\n"
                           "Ładowanie konfiguracji zakończone.\r\n"
                           "Restart modułu z nową konfiguracją...OK.\r\n");
    EXPECT_EQ(ui.journal[0], "[clear]");
    EXPECT_EQ(ui.journal[1], "[empty log string]");
    EXPECT_TRUE(ui.boxes.empty());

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
    const std::vector<ReadAt> reads{
        {64, 0},   {10, 1},                            // connection
        {64, 1},   {64, 131},  {126, 136}, {64, 136},  // block 1
        {64, 262}, {122, 267}, {64, 267},              // block 2
        {64, 304}, {33, 309},  {64, 309},              // block 3
    };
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
    EXPECT_EQ(Slice(module.memory, 0, 3), moduleHead);
    EXPECT_NE(module.memory[249], image[249]);
    EXPECT_EQ(module.restarts, 1);
    EXPECT_FALSE(line.isOpen);
    EXPECT_EQ(Pauses(500'000), 0);
}

TEST_F(OperationsTest, SendIgnoresWhateverTheModuleAnswersToWrites) {
    module.writeAcknowledgement = Bytes(64, 0x55);
    EXPECT_TRUE(Send());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(module.Count(FakeModule::Command::Write), 3);
}

TEST_F(OperationsTest, SendRewritesABlockThatDidNotVerify) {
    module.storeWrite = [](const FakeModule::Frame& frame) {
        return !(frame.address == 128 && frame.index == 1);  // the first write of block 2
    };
    EXPECT_TRUE(Send());
    EXPECT_NE(ui.pane.find("Zapis bloku 2...\r\nWeryfikacja ...Ponowny zapis.\r\n"
                           "Zapis bloku 2...\r\nWeryfikacja ...OK.\r\n"),
              std::string::npos);
    EXPECT_EQ(WritesAt(128), 2);
    EXPECT_EQ(Pauses(500'000), 1);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(OperationsTest, SendStopsAfterFourFailedComparisons) {
    module.storeWrite = [](const FakeModule::Frame& frame) { return frame.address != 128; };
    EXPECT_FALSE(Send());

    std::string expected = std::string(kConnected) + "Zapis bloku 1...\r\nWeryfikacja ...OK.\r\n";
    for (int i = 0; i < 4; ++i) {
        expected += "Zapis bloku 2...\r\nWeryfikacja ...Ponowny zapis.\r\n";
    }
    EXPECT_EQ(ui.pane, expected);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Błąd weryfikacji 2"});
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
    EXPECT_EQ(ui.pane, expected);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Błąd weryfikacji 1"});
    EXPECT_EQ(module.Count(FakeModule::Command::Read), 4 * 8);
    EXPECT_EQ(WritesAt(128), 0);
    EXPECT_EQ(Pauses(500'000), 0);
    EXPECT_EQ(image[4], 0);
    EXPECT_EQ(image[5], 0);
    EXPECT_FALSE(line.isOpen);
}

TEST_F(OperationsTest, FailedReadBackOfALaterBlockIsShownAndTheBlockRewritten) {
    for (const std::size_t block : {2u, 3u}) {
        SCOPED_TRACE(block);
        FakeClock clock;
        FakeSerialLine line(clock);
        FakeModule module(line);
        SerialLink link(line.Factory(), clock);
        RecordingUi ui;
        const ByteRange range = kWriteRanges[block - 1];
        int shortReplies = 8;  // one whole read-back
        module.bendRead = ShortRepliesAt(static_cast<std::uint16_t>(range.offset), &shortReplies);

        EXPECT_TRUE(SendConfiguration(link, image, port, ui.Ui()));
        const std::string n = std::to_string(block);
        EXPECT_EQ(ui.boxes, std::vector<std::string>{"Błąd odczytu " + n + "."});
        EXPECT_NE(ui.pane.find("Zapis bloku " + n + "...\r\nWeryfikacja ...Ponowny zapis.\r\n" +
                               "Zapis bloku " + n + "...\r\nWeryfikacja ...OK.\r\n"),
                  std::string::npos);
        EXPECT_EQ(module.restarts, 1);
        // The box first, then the log line and the pause.
        const auto box =
            std::find(ui.journal.begin(), ui.journal.end(), "box: Błąd odczytu " + n + ".");
        ASSERT_NE(box, ui.journal.end());
        ASSERT_NE(std::next(box), ui.journal.end());
        EXPECT_EQ(*std::next(box), "log: Ponowny zapis.\r\n");
        EXPECT_EQ(std::count_if(clock.Sleeps().begin(), clock.Sleeps().end(),
                                [](const auto& s) { return s.untilUs - s.fromUs == 500'000; }),
                  1);
    }
}

TEST_F(OperationsTest, HungUpLineShowsWriteErrorOnceAndFailsTheSend) {
    line.hangUpAfter = 1 + 60;  // in the middle of block 1
    EXPECT_FALSE(Send());
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Write error", "Błąd weryfikacji 1"}));
    EXPECT_FALSE(line.isOpen);
}

TEST_F(OperationsTest, SendReportsProgressUpToTheEnd) {
    module.storeWrite = [](const FakeModule::Frame& frame) { return frame.index != 0; };
    ASSERT_TRUE(Send());
    ASSERT_FALSE(ui.progress.empty());
    int lastDone = 0;
    for (const auto& [done, total] : ui.progress) {
        EXPECT_LE(done, total);
        EXPECT_GE(done, lastDone);
        lastDone = done;
    }
    EXPECT_EQ(ui.progress.back().first, ui.progress.back().second);
    EXPECT_GT(ui.progress.back().second, ui.progress.front().second);  // grew with the retry
}

TEST_F(OperationsTest, ReadReplacesTheThreeReadRangesOnly) {
    const ConfigImage before = image;
    ASSERT_TRUE(Read());

    EXPECT_EQ(ui.pane, std::string(kConnected) +
                           "Odczyt bloku 1...\r\nOdczyt bloku 2...\r\nOdczyt bloku 3...\r\n"
                           "Odczyt konfiguracji zakończony.\r\n");
    Bytes expected{'v'};
    Append(expected, Frame('r', 0, 128));
    Append(expected, Frame('r', 128, 121));
    Append(expected, Frame('r', 490, 32));
    EXPECT_EQ(line.WrittenBytes(), expected);
    // Each block read follows a drain.
    const std::vector<ReadAt> reads{{64, 0}, {10, 1},   {64, 1},  {129, 6},
                                    {64, 6}, {122, 11}, {64, 11}, {33, 16}};
    EXPECT_EQ(Reads(), reads);

    for (std::size_t i = 0; i < image.size(); ++i) {
        const bool read = i <= 248 || (i >= 490 && i <= 521);
        ASSERT_EQ(image[i], read ? module.memory[i] : before[i]) << i;
    }
    EXPECT_FALSE(line.isOpen);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(OperationsTest, ReadThatFailsInAnyBlockLeavesTheImageAsItWas) {
    for (const std::size_t block : {1u, 2u, 3u}) {
        SCOPED_TRACE(block);
        FakeClock clock;
        FakeSerialLine line(clock);
        FakeModule module(line);
        SerialLink link(line.Factory(), clock);
        RecordingUi ui;
        module.bendRead = ShortRepliesAt(static_cast<std::uint16_t>(kReadRanges[block - 1].offset));
        test::TempDir folder;
        const fs::path previous = fs::current_path();
        fs::current_path(folder.path());
        const ConfigImage before = image;

        EXPECT_FALSE(ReadConfiguration(link, image, port, ui.Ui(), "/eeprom"));
        fs::current_path(previous);

        EXPECT_EQ(image, before);
        const std::string n = std::to_string(block);
        EXPECT_EQ(ui.boxes, std::vector<std::string>{"Błąd odczytu " + n + "."});
        EXPECT_TRUE(ui.pane.ends_with("Odczyt bloku " + n + "...\r\n"));
        EXPECT_TRUE(fs::is_empty(folder.path()));
        EXPECT_FALSE(line.isOpen);
    }
}

class EepromDumpTest : public OperationsTest {
  protected:
    EepromDumpTest() : previous_(fs::current_path()) { fs::current_path(folder.path()); }
    ~EepromDumpTest() override { fs::current_path(previous_); }

    test::TempDir folder;

  private:
    fs::path previous_;
};

TEST_F(EepromDumpTest, CompleteReadWithTheOptionDumpsTheFirst512Bytes) {
    const ConfigImage before = image;
    ASSERT_TRUE(Read("start.tkn /eeprom"));
    const Bytes dump = test::ReadBytes(folder / "eeprom.bin");
    ASSERT_EQ(dump.size(), 512u);
    EXPECT_EQ(dump, Slice(image, 0, 512));
    EXPECT_EQ(Bytes(dump.begin() + 249, dump.begin() + 490), Slice(before, 249, 241));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(EepromDumpTest, NoDumpWithoutTheExactOption) {
    for (const char* commandLine : {"", "start.tkn", "/EEPROM", "/eepro"}) {
        ASSERT_TRUE(Read(commandLine));
        EXPECT_TRUE(fs::is_empty(folder.path())) << commandLine;
    }
}

TEST_F(EepromDumpTest, DumpThatCannotBeWrittenIsLoggedAndTouchesNoOtherFile) {
    const std::string failure =
        "Nie można zapisać pliku eeprom.bin w folderze " + folder.path().string() + ".\r\n";

    // The temporary file cannot be created: an existing dump stays as it was.
    test::WriteBytes(folder / "eeprom.bin", {1, 2, 3});
    fs::create_directory(folder / "eeprom.bin.tmp");
    EXPECT_TRUE(Read("/eeprom"));
    EXPECT_TRUE(ui.pane.ends_with("Odczyt konfiguracji zakończony.\r\n" + failure));
    EXPECT_EQ(test::ReadBytes(folder / "eeprom.bin"), (Bytes{1, 2, 3}));

    // It cannot take the dump's name: no temporary file is left behind.
    fs::remove(folder / "eeprom.bin.tmp");
    fs::remove(folder / "eeprom.bin");
    fs::create_directories(folder / "eeprom.bin" / "inside");
    EXPECT_TRUE(Read("/eeprom"));
    EXPECT_TRUE(ui.pane.ends_with(failure));
    EXPECT_FALSE(fs::exists(folder / "eeprom.bin.tmp"));
    EXPECT_EQ(Slice(image, 0, 3), Slice(module.memory, 0, 3));  // the read itself stands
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
        EXPECT_EQ(ui.pane, std::string(kConnected) + "Wersja modułu : " + shown + "\r\n");
        EXPECT_EQ(ui.journal.front(), "[select all]");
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
        ui.boxes.clear();
        EXPECT_FALSE(operation());
        EXPECT_EQ(ui.pane, std::string(kConnected) + "Brak połączenia z modułem.\r\n");
        EXPECT_EQ(ui.boxes, std::vector<std::string>{"Brak połączenia."});
        EXPECT_EQ(image, before);  // a send has not touched bytes 4 and 5 yet
        EXPECT_FALSE(line.isOpen);
    }
}

TEST_F(OperationsTest, EveryOperationEndsCleanlyWhenThePortDoesNotOpen) {
    line.openError = PortOpenError::NoSuchDevice;
    EXPECT_FALSE(Send());
    EXPECT_FALSE(Read());
    EXPECT_FALSE(Version());
    EXPECT_EQ(ui.boxes, std::vector<std::string>(3, "Błąd otwarcia portu COM1 !"));
    EXPECT_TRUE(line.written.empty());
}

}  // namespace
}  // namespace telikon
