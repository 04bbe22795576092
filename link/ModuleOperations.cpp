#include "ModuleOperations.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include "Cp1250.h"
#include "ImageAsSent.h"
#include "ImageLayout.h"
#include "SerialLink.h"

namespace telikon {

namespace {

using std::chrono::milliseconds;

constexpr int kSendAttempts = 4;
constexpr milliseconds kRetryPause{500};
constexpr std::size_t kEepromDumpSize = 512;
constexpr const char* kEepromFile = "eeprom.bin";

// Progress in bytes on the line: the frames the console sends and the replies it awaits.
constexpr int kFrameBytes = 5;
constexpr int kConnectBytes = 1 + static_cast<int>(kVersionReplyMax);
constexpr int kRestartBytes = 5;

int WriteCost(const ByteRange& range) {
    return kFrameBytes + static_cast<int>(range.length);
}
int ReadCost(const ByteRange& range) {
    return kFrameBytes + static_cast<int>(range.length) + 1;
}

class Progress {
  public:
    // Reports the start at once, so a progress bar appears before the first slow step.
    Progress(OperationEvents& events, int total) : events_(events), total_(total) { Report(); }
    void Advance(int bytes) {
        done_ = std::min(done_ + bytes, total_);
        Report();
    }
    void Grow(int bytes) { total_ += bytes; }

  private:
    void Report() { events_.Progress(done_, total_); }

    OperationEvents& events_;
    int done_ = 0;
    int total_;
};

std::uint8_t BlockLength(const ByteRange& range) {
    return static_cast<std::uint8_t>(range.length);
}
std::uint16_t BlockAddress(const ByteRange& range) {
    return static_cast<std::uint16_t>(range.offset);
}

std::string BlockText(const char* prefix, std::size_t block, const char* suffix) {
    return prefix + std::to_string(block) + suffix;
}

using StepKind = OperationStep::Kind;

OperationStep BlockStep(StepKind kind, std::size_t block, int attempt = 0) {
    return {kind, static_cast<int>(block), attempt};
}

// Writes one block and reads it back, up to four attempts. True when the module holds it.
bool SendBlock(SerialLink& link, ConfigImage& image, std::size_t block, OperationEvents& events,
               Progress& progress) {
    const ByteRange range = kWriteRanges[block - 1];
    std::array<std::uint8_t, 256> readBack{};
    for (int attempt = 1; attempt <= kSendAttempts; ++attempt) {
        if (attempt > 1) {
            progress.Grow(WriteCost(range) + ReadCost(range));
        }
        const bool last = attempt == kSendAttempts;
        events.Step(BlockStep(StepKind::WritingBlock, block, attempt));
        events.LogText(BlockText("Zapis bloku ", block, "...\r\n"));
        if (block == 1) {
            link.DrainInput();
            ClearModuleSideBytes(image);
        }
        link.WriteBlock(image.data() + range.offset, BlockLength(range), BlockAddress(range));
        progress.Advance(WriteCost(range));
        // Discards whatever the module answered to the write and clears a failed write's
        // pending flag: the read-back decides.
        link.DrainInput();
        events.LogText("Weryfikacja ...");
        const bool readOk =
            link.ReadBlock(readBack.data(), BlockLength(range), BlockAddress(range));
        progress.Advance(ReadCost(range));
        link.DrainInput();
        if (!readOk) {
            if (block == 1) {
                if (!last) {
                    events.Step(BlockStep(StepKind::BlockRetried, block, attempt));
                }
                continue;
            }
            events.Alert(BlockText("Błąd odczytu ", block, "."));
        } else if (std::equal(readBack.begin(), readBack.begin() + range.length,
                              image.begin() + range.offset)) {
            events.Step(BlockStep(StepKind::BlockVerified, block, attempt));
            events.LogText("OK.\r\n");
            return true;
        }
        if (!last) {
            events.Step(BlockStep(StepKind::BlockRetried, block, attempt));
        }
        // Said after the last attempt too, as the log has always read.
        events.LogText("Ponowny zapis.\r\n");
        link.Pause(kRetryPause);
    }
    return false;
}

// A block that failed: a lost line is told apart from a module that answered wrongly.
OperationResult BlockFailure(const SerialLink& link, OperationFailure failure, std::size_t block,
                             std::string message) {
    return OperationResult::Failed(link.WriteFailed() ? OperationFailure::WriteError : failure,
                                   std::move(message), static_cast<int>(block));
}

std::string EepromFailureText() {
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    return std::string("Nie można zapisać pliku ") + kEepromFile + " w folderze " +
           (error ? std::string(".") : folder) + ".\r\n";
}

// Opens the port and makes sure a module answers, or takes the module that has just given
// `answered` on the link left open; counts the exchange as done when a module is there.
OperationResult Connect(SerialLink& link, const PortName& port, OperationEvents& events,
                        Progress& progress, const VersionReply* answered = nullptr) {
    events.Step({StepKind::Connecting});
    VersionReply reply{};
    OperationResult result = answered != nullptr ? link.TakeAnsweringModule(port, events, *answered)
                                                 : link.ConnectToModule(port, events, reply);
    if (result.ok()) {
        progress.Advance(kConnectBytes);
    }
    return result;
}

OperationResult Send(SerialLink& link, ConfigImage& image, const PortName& port,
                     OperationEvents& events, const VersionReply* answered) {
    events.LogStarted(LogStart::Cleared);
    int total = kConnectBytes + kRestartBytes;
    for (const ByteRange& range : kWriteRanges) {
        total += WriteCost(range) + ReadCost(range);
    }
    Progress progress(events, total);

    OperationResult result = Connect(link, port, events, progress, answered);
    if (!result.ok()) {
        return result;
    }
    for (std::size_t block = 1; block <= kWriteRanges.size(); ++block) {
        if (!SendBlock(link, image, block, events, progress)) {
            const std::string message = BlockText("Błąd weryfikacji ", block, "");
            events.Alert(message);
            link.Close();
            OperationResult failed =
                BlockFailure(link, OperationFailure::Verification, block, message);
            failed.moduleReply = std::move(result.moduleReply);
            return failed;
        }
    }
    events.LogText("Ładowanie konfiguracji zakończone.\r\n");
    events.Step({StepKind::Restarting});
    events.LogText("Restart modułu z nową konfiguracją...");
    const bool restarted = link.SendRestart();
    progress.Advance(kRestartBytes);
    if (restarted) {
        events.LogText("OK.\r\n");
    } else {
        // The blocks are verified in the module, but it still runs on its old configuration.
        events.LogText("błąd zapisu.\r\n");
        events.LogText("Konfiguracja została zapisana, ale moduł nie został zrestartowany.\r\n");
        result.failure = OperationFailure::RestartNotDelivered;
        result.message = "Konfiguracja została zapisana, ale moduł nie został zrestartowany.";
    }
    link.Close();
    return result;
}

}  // namespace

OperationResult SendConfiguration(SerialLink& link, ConfigImage& image, const PortName& port,
                                  OperationEvents& events) {
    return Send(link, image, port, events, nullptr);
}

OperationResult SendConfiguration(SerialLink& link, ConfigImage& image, const PortName& port,
                                  const VersionReply& answered, OperationEvents& events) {
    return Send(link, image, port, events, &answered);
}

ModuleRead ReadConfiguration(SerialLink& link, const ConfigImage& base, const PortName& port,
                             OperationEvents& events) {
    events.LogStarted(LogStart::ReplaceOnFirstText);
    int total = kConnectBytes;
    for (const ByteRange& range : kReadRanges) {
        total += ReadCost(range);
    }
    Progress progress(events, total);

    ModuleRead read{Connect(link, port, events, progress), base};
    if (!read.result.ok()) {
        return read;
    }
    // The blocks go into a copy: the image read is handed back only when the whole configuration
    // came, so a failed read never leaves two configurations mixed.
    ConfigImage received = base;
    for (std::size_t block = 1; block <= kReadRanges.size(); ++block) {
        const ByteRange range = kReadRanges[block - 1];
        events.Step(BlockStep(StepKind::ReadingBlock, block));
        events.LogText(BlockText("Odczyt bloku ", block, "...\r\n"));
        link.DrainInput();
        if (!link.ReadBlock(received.data() + range.offset, BlockLength(range),
                            BlockAddress(range))) {
            const std::string message = BlockText("Błąd odczytu ", block, ".");
            events.Alert(message);
            link.Close();
            std::string reply = std::move(read.result.moduleReply);
            read.result = BlockFailure(link, OperationFailure::BlockRead, block, message);
            read.result.moduleReply = std::move(reply);
            return read;
        }
        progress.Advance(ReadCost(range));
        events.Step(BlockStep(StepKind::BlockRead, block));
    }
    events.LogText("Odczyt konfiguracji zakończony.\r\n");
    link.Close();
    read.image = received;
    return read;
}

OperationResult QueryModuleVersion(SerialLink& link, const PortName& port,
                                   OperationEvents& events) {
    events.LogStarted(LogStart::ReplaceOnFirstText);
    Progress progress(events, kConnectBytes);

    OperationResult result = Connect(link, port, events, progress);
    if (!result.ok()) {
        return result;
    }
    // The reply is the module's own text: bytes up to the closing 0, in the module's code page.
    events.LogText("Wersja modułu : " + Cp1250ToUtf8(result.moduleReply) + "\r\n");
    link.Close();
    return result;
}

WriteStatus WriteEepromDump(const ConfigImage& image, OperationEvents& events) {
    WriteStatus written =
        WriteFileAtomically(kEepromFile, std::span(image.data(), kEepromDumpSize));
    if (!written.ok()) {
        events.LogText(EepromFailureText());
    }
    return written;
}

}  // namespace telikon
