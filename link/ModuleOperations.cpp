#include "ModuleOperations.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "Cp1250.h"
#include "ImageLayout.h"
#include "SerialLink.h"

namespace telikon {

namespace {

using std::chrono::milliseconds;

constexpr int kSendAttempts = 4;
constexpr milliseconds kRetryPause{500};
constexpr std::size_t kEepromDumpSize = 512;
constexpr std::string_view kEepromOption = "/eeprom";
constexpr const char* kEepromFile = "eeprom.bin";
constexpr const char* kEepromTemporary = "eeprom.bin.tmp";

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
    Progress(ProgressSink* sink, int total) : sink_(sink), total_(total) { Report(); }
    void Advance(int bytes) {
        done_ = std::min(done_ + bytes, total_);
        Report();
    }
    void Grow(int bytes) { total_ += bytes; }

  private:
    void Report() {
        if (sink_ != nullptr) {
            sink_->ReportProgress(done_, total_);
        }
    }

    ProgressSink* sink_;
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

// Writes one block and reads it back, up to four attempts. True when the module holds it.
bool SendBlock(SerialLink& link, ConfigImage& image, std::size_t block, OperationUi& ui,
               Progress& progress) {
    const ByteRange range = kWriteRanges[block - 1];
    std::array<std::uint8_t, 256> readBack{};
    for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
        if (attempt > 0) {
            progress.Grow(WriteCost(range) + ReadCost(range));
        }
        ui.log.AppendToLogPane(BlockText("Zapis bloku ", block, "...\r\n"));
        if (block == 1) {
            link.DrainInput();
            // The module keeps its own values in bytes 4 and 5; a send always clears them.
            std::fill_n(image.begin() + field::kModuleSideBytes.offset,
                        field::kModuleSideBytes.length, 0);
        }
        link.WriteBlock(image.data() + range.offset, BlockLength(range), BlockAddress(range));
        progress.Advance(WriteCost(range));
        // Discards whatever the module answered to the write and clears a failed write's
        // pending flag: the read-back decides.
        link.DrainInput();
        ui.log.AppendToLogPane("Weryfikacja ...");
        const bool readOk =
            link.ReadBlock(readBack.data(), BlockLength(range), BlockAddress(range));
        progress.Advance(ReadCost(range));
        link.DrainInput();
        if (!readOk) {
            if (block == 1) {
                continue;
            }
            ui.messages.ShowMessage(BlockText("Błąd odczytu ", block, "."));
        } else if (std::equal(readBack.begin(), readBack.begin() + range.length,
                              image.begin() + range.offset)) {
            ui.log.AppendToLogPane("OK.\r\n");
            return true;
        }
        ui.log.AppendToLogPane("Ponowny zapis.\r\n");
        link.Pause(kRetryPause);
    }
    return false;
}

// Writes the first 512 bytes of the image to eeprom.bin in the current folder, through a
// temporary file renamed into place, so a failed write never leaves a truncated dump.
bool WriteEepromDump(const ConfigImage& image) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    {
        std::ofstream out(kEepromTemporary, std::ios::binary | std::ios::trunc);
        if (!out.is_open()) {
            return false;
        }
        out.write(reinterpret_cast<const char*>(image.data()), kEepromDumpSize);
        out.close();
        if (out.fail()) {
            fs::remove(kEepromTemporary, ignored);
            return false;
        }
    }
    std::error_code renameError;
    fs::rename(kEepromTemporary, kEepromFile, renameError);
    if (renameError) {
        fs::remove(kEepromTemporary, ignored);
        return false;
    }
    return true;
}

std::string EepromFailureText() {
    std::error_code error;
    const std::string folder = std::filesystem::current_path(error).string();
    return std::string("Nie można zapisać pliku ") + kEepromFile + " w folderze " +
           (error ? std::string(".") : folder) + ".\r\n";
}

// Opens the port and makes sure a module answers; counts the exchange as done when it does.
bool Connect(SerialLink& link, const PortName& port, OperationUi& ui, Progress& progress,
             VersionReply& reply) {
    if (!link.ConnectToModule(port, ui.log, ui.messages, reply)) {
        return false;
    }
    progress.Advance(kConnectBytes);
    return true;
}

}  // namespace

bool SendConfiguration(SerialLink& link, ConfigImage& image, const PortName& port, OperationUi ui) {
    ui.log.ClearLogPane();
    ui.log.EmptyLogString();
    int total = kConnectBytes + kRestartBytes;
    for (const ByteRange& range : kWriteRanges) {
        total += WriteCost(range) + ReadCost(range);
    }
    Progress progress(ui.progress, total);

    VersionReply reply{};
    if (!Connect(link, port, ui, progress, reply)) {
        return false;
    }
    for (std::size_t block = 1; block <= kWriteRanges.size(); ++block) {
        if (!SendBlock(link, image, block, ui, progress)) {
            ui.messages.ShowMessage(BlockText("Błąd weryfikacji ", block, ""));
            link.Close();
            return false;
        }
    }
    ui.log.AppendToLogPane("Ładowanie konfiguracji zakończone.\r\n");
    ui.log.AppendToLogPane("Restart modułu z nową konfiguracją...");
    link.SendRestart();
    progress.Advance(kRestartBytes);
    ui.log.AppendToLogPane("OK.\r\n");
    link.Close();
    return true;
}

bool ReadConfiguration(SerialLink& link, ConfigImage& image, const PortName& port, OperationUi ui,
                       std::string_view commandLine) {
    ui.log.SelectAllLogPane();
    int total = kConnectBytes;
    for (const ByteRange& range : kReadRanges) {
        total += ReadCost(range);
    }
    Progress progress(ui.progress, total);

    VersionReply reply{};
    if (!Connect(link, port, ui, progress, reply)) {
        return false;
    }
    // The blocks go into a copy: the image changes only when the whole configuration came, so a
    // failed read never leaves two configurations mixed in it.
    ConfigImage received = image;
    for (std::size_t block = 1; block <= kReadRanges.size(); ++block) {
        const ByteRange range = kReadRanges[block - 1];
        ui.log.AppendToLogPane(BlockText("Odczyt bloku ", block, "...\r\n"));
        link.DrainInput();
        if (!link.ReadBlock(received.data() + range.offset, BlockLength(range),
                            BlockAddress(range))) {
            ui.messages.ShowMessage(BlockText("Błąd odczytu ", block, "."));
            link.Close();
            return false;
        }
        progress.Advance(ReadCost(range));
    }
    ui.log.AppendToLogPane("Odczyt konfiguracji zakończony.\r\n");
    link.Close();
    for (const ByteRange& range : kReadRanges) {
        std::copy_n(received.begin() + range.offset, range.length, image.begin() + range.offset);
    }

    if (commandLine.find(kEepromOption) != std::string_view::npos && !WriteEepromDump(image)) {
        ui.log.AppendToLogPane(EepromFailureText());
    }
    return true;
}

bool QueryModuleVersion(SerialLink& link, const PortName& port, OperationUi ui) {
    ui.log.SelectAllLogPane();
    Progress progress(ui.progress, kConnectBytes);

    VersionReply reply{};
    if (!Connect(link, port, ui, progress, reply)) {
        return false;
    }
    // The reply is the module's own text: bytes up to the closing 0, in the module's code page.
    const auto length = static_cast<std::size_t>(
        std::find(reply.begin(), reply.end(), std::uint8_t{0}) - reply.begin());
    const std::string_view text(reinterpret_cast<const char*>(reply.data()), length);
    ui.log.AppendToLogPane("Wersja modułu : " + Cp1250ToUtf8(text) + "\r\n");
    link.Close();
    return true;
}

}  // namespace telikon
