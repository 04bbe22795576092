#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Commands.h"
#include "ConfigFile.h"
#include "ConsoleLog.h"
#include "MessageBoxSink.h"
#include "ModuleOperations.h"
#include "PortName.h"
#include "ProgressSink.h"
#include "SerialLink.h"

namespace telikon::cli {
namespace {

// "COM1".."COM9" (any letter case) name a numbered port; anything with a slash is a device path.
std::optional<PortName> ResolvePort(const std::string& text) {
    if (text.size() == 4 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
        std::toupper(static_cast<unsigned char>(text[1])) == 'O' &&
        std::toupper(static_cast<unsigned char>(text[2])) == 'M' && text[3] >= '1' &&
        text[3] <= '9') {
        return PortForNumber(text[3] - '0');
    }
    if (text.find('/') != std::string::npos) {
        return PortForDevice(text);
    }
    return std::nullopt;
}

// The terminal side of a module operation: the console log on standard output (CR LF written as
// LF), message boxes on standard error one a line, and a progress bar on standard error when it
// is a terminal. The bar is wiped before any text is written and drawn again only at the start
// of a line, so it never mixes with the log.
class TerminalUi final : public ConsoleLog, public MessageBoxSink, public ProgressSink {
  public:
    explicit TerminalUi(CommandContext& context)
        : context_(context),
          barEnabled_(&context.err == &std::cerr && ::isatty(STDERR_FILENO) == 1),
          outIsTerminal_(&context.out == &std::cout && ::isatty(STDOUT_FILENO) == 1) {}

    ~TerminalUi() override { Finish(); }

    OperationUi Ui() { return OperationUi{*this, *this, barEnabled_ ? this : nullptr}; }

    void ClearLogPane() override {}
    void SelectAllLogPane() override {}
    void EmptyLogString() override {}

    void AppendToLogPane(std::string_view text) override {
        WipeBar();
        std::string converted;
        for (char c : text) {
            if (heldCarriageReturn_) {
                heldCarriageReturn_ = false;
                if (c != '\n') {
                    converted += '\r';
                }
            }
            if (c == '\r') {
                heldCarriageReturn_ = true;
            } else {
                converted += c;
            }
        }
        if (!converted.empty()) {
            atLineStart_ = converted.back() == '\n';
        }
        context_.out << converted << std::flush;
        DrawBar();
    }

    void ShowMessage(std::string_view text) override {
        WipeBar();
        if (!atLineStart_ && outIsTerminal_) {
            // On a screen, a box that interrupts a log line ("Weryfikacja ...") starts on a line
            // of its own; into a file or a pipe the log goes exactly as logged.
            context_.out << '\n' << std::flush;
            atLineStart_ = true;
        }
        context_.err << text << '\n' << std::flush;
        DrawBar();
    }

    void ReportProgress(int done, int total) override {
        const int percent = total > 0 ? done * 100 / total : 0;
        if (percent == percent_) {
            return;
        }
        percent_ = percent;
        DrawBar();
    }

    // Takes the bar off the screen and, on a screen, ends the log's last line.
    void Finish() {
        if (heldCarriageReturn_) {
            heldCarriageReturn_ = false;
            context_.out << '\r';
        }
        WipeBar();
        if (!atLineStart_ && outIsTerminal_) {
            context_.out << '\n';
            atLineStart_ = true;
        }
        context_.out << std::flush;
    }

  private:
    void DrawBar() {
        if (!barEnabled_ || percent_ < 0 || !atLineStart_) {
            return;
        }
        constexpr int kWidth = 30;
        const int filled = percent_ * kWidth / 100;
        context_.err << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, ' ')
                     << "] " << percent_ << " %" << std::flush;
        barShown_ = true;
    }

    void WipeBar() {
        if (barShown_) {
            context_.err << "\r\033[K" << std::flush;
            barShown_ = false;
        }
    }

    CommandContext& context_;
    const bool barEnabled_;
    const bool outIsTerminal_;
    bool barShown_ = false;
    bool heldCarriageReturn_ = false;
    bool atLineStart_ = true;
    int percent_ = -1;
};

struct PortOption {
    std::string text;
};

void AddPortOption(CLI::App& command, const std::shared_ptr<PortOption>& port) {
    command
        .add_option("-p,--port", port->text,
                    "COM1 to COM9 (the device in TELIKON_COM<n>, else /dev/ttyS<n-1>) or a "
                    "device path")
        ->required();
}

// Resolves the port or reports bad input.
std::optional<PortName> PortFor(const PortOption& option, CommandContext& context) {
    auto port = ResolvePort(option.text);
    if (!port) {
        context.Fail(kExitBadInput,
                     "'" + option.text + "' is not a port: give COM1 to COM9 or a device path");
    }
    return port;
}

// Whether eeprom.bin in the current folder holds exactly the first 512 bytes of `image`.
bool HoldsDumpOf(const ConfigImage& image) {
    constexpr std::size_t kDumpSize = 512;
    std::ifstream file("eeprom.bin", std::ios::binary);
    std::array<char, kDumpSize + 1> bytes{};
    file.read(bytes.data(), bytes.size());
    return file.gcount() == static_cast<std::streamsize>(kDumpSize) &&
           std::equal(image.begin(), image.begin() + kDumpSize, bytes.begin(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

void AddVersion(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand("version", "Ask a module for its version");
    auto port = std::make_shared<PortOption>();
    AddPortOption(*command, port);
    command->callback([&context, port] {
        const auto name = PortFor(*port, context);
        if (!name) {
            return;
        }
        SerialLink link;
        TerminalUi ui(context);
        const bool ok = QueryModuleVersion(link, *name, ui.Ui());
        ui.Finish();
        if (!ok) {
            context.exitCode = kExitFailed;
        }
    });
}

void AddRead(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand("read", "Read the configuration from a module into a file");
    auto port = std::make_shared<PortOption>();
    auto output = std::make_shared<std::string>();
    auto eeprom = std::make_shared<bool>(false);
    AddPortOption(*command, port);
    command->add_option("-o,--output", *output, "The .tkn file to write")->required();
    command->add_flag("--eeprom", *eeprom,
                      "Also write the first 512 bytes read to eeprom.bin in the current folder");
    command->callback([&context, port, output, eeprom] {
        const auto name = PortFor(*port, context);
        if (!name) {
            return;
        }
        // Refuse a file that cannot be saved before spending seconds on the line.
        const std::filesystem::path path(*output);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            context.Fail(kExitBadInput, *output + ": is a directory");
            return;
        }
        const auto folder = path.has_parent_path() ? path.parent_path() : ".";
        if (!std::filesystem::is_directory(folder, error)) {
            context.Fail(kExitBadInput,
                         *output + ": the folder " + folder.string() + " does not exist");
            return;
        }

        ConfigImage image{};
        SerialLink link;
        TerminalUi ui(context);
        const bool ok = ReadConfiguration(link, image, *name, ui.Ui(), *eeprom ? "/eeprom" : "");
        ui.Finish();
        if (!ok) {
            context.exitCode = kExitFailed;
            return;
        }
        const WriteStatus status = WriteConfigFile(path, image);
        if (!status.ok()) {
            context.Fail(kExitFailed,
                         *output + ": cannot save the configuration read: " + status.reason());
            return;
        }
        // The read stands when the dump could not be written, and the log says so; a script
        // must not take an old eeprom.bin for this module's.
        if (*eeprom && !HoldsDumpOf(image)) {
            context.Fail(kExitFailed, "eeprom.bin: the dump was not written in the current folder");
        }
    });
}

void AddSend(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand("send", "Send a configuration file to a module");
    auto port = std::make_shared<PortOption>();
    auto file = std::make_shared<std::string>();
    AddPortOption(*command, port);
    command->add_option("file", *file, "The .tkn file to send")->required();
    command->callback([&context, port, file] {
        const auto name = PortFor(*port, context);
        if (!name) {
            return;
        }
        ConfigImage image{};
        std::string reason;
        switch (ReadConfigFile(*file, image, reason)) {
            case ReadResult::Accepted:
                break;
            case ReadResult::NotOpened:
                context.Fail(kExitBadInput, *file + ": cannot open: " + reason);
                return;
            case ReadResult::Rejected:
                context.Fail(kExitBadInput, *file + ": " + reason + "; nothing was sent");
                return;
        }
        SerialLink link;
        TerminalUi ui(context);
        const bool ok = SendConfiguration(link, image, *name, ui.Ui());
        ui.Finish();
        if (!ok) {
            context.exitCode = kExitFailed;
        }
    });
}

}  // namespace

void AddModuleCommands(CLI::App& app, CommandContext& context) {
    AddVersion(app, context);
    AddRead(app, context);
    AddSend(app, context);
}

}  // namespace telikon::cli
