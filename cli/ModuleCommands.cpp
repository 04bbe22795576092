#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "AdapterHint.h"
#include "Commands.h"
#include "ConfigFile.h"
#include "ConfigReport.h"
#include "ImageAsSent.h"
#include "ModuleOperations.h"
#include "PortAssignments.h"
#include "PortDiscovery.h"
#include "PortName.h"
#include "SerialLink.h"
#include "Terminal.h"
#include "TerminalEvents.h"
#include "Utf8Path.h"

namespace telikon::cli {

std::optional<PortName> ResolvePort(const std::string& text, CommandContext& context) {
    if (const std::optional<int> number = ParseComNumber(text)) {
        return PortForNumber(*number);
    }
    if (text.find_first_of("/\\") != std::string::npos) {
        return PortForDevice(text);
    }
    context.Fail(kExitBadInput, "'" + text + "' is not a port: give COM1 to COM9 or a device path");
    return std::nullopt;
}

namespace {

// The events of a module operation on the tool's streams; a bar only on a real terminal.
TerminalEvents EventsFor(CommandContext& context) {
    const bool outIsTerminal = &context.out == &std::cout && IsTerminal(StandardStream::Output);
    const bool showBar = &context.err == &std::cerr && IsTerminal(StandardStream::Error);
    return TerminalEvents(context.out, context.err, outIsTerminal, showBar);
}

// After a port that did not open or stayed silent, the log points at an adapter plugged in
// elsewhere, as the window's does.
void HintAtAdapter(const OperationResult& result, const PortName& tried, OperationEvents& events) {
    if (!AnotherPortMayBeRight(result.failure)) {
        return;
    }
    const auto discovery = MakeSystemPortDiscovery();
    if (!discovery) {
        return;
    }
    // Read without a report: a problem with the file was told when the port was resolved (a
    // damaged one has been moved aside since), and a file that cannot be read assigns nothing.
    PortAssignments assignments;
    [[maybe_unused]] const AssignmentsStatus told =
        LoadPortAssignments(PortAssignmentsPath(), assignments);
    if (const auto hint =
            AdapterHint(tried, discovery->ListPorts(), assignments, HintAudience::Tool)) {
        events.LogText(*hint);
    }
}

struct PortOption {
    std::string text;
};

void AddPortOption(CLI::App& command, const std::shared_ptr<PortOption>& port) {
    command
        .add_option("-p,--port", port->text,
                    "COM1 to COM9 (the device in TELIKON_COM<n>, else the one assigned with "
                    "telikon ports assign, else the system's own: " +
                        DefaultPortDevice(1) + " for COM1) or a device path")
        ->required();
}

void AddVersion(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand("version", "Ask a module for its version");
    auto port = std::make_shared<PortOption>();
    AddPortOption(*command, port);
    command->callback([&context, port] {
        const auto name = ResolvePort(port->text, context);
        if (!name) {
            return;
        }
        SerialLink link;
        TerminalEvents events = EventsFor(context);
        const OperationResult result = QueryModuleVersion(link, *name, events);
        HintAtAdapter(result, *name, events);
        events.Finish();
        if (!result.ok()) {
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
        const auto name = ResolvePort(port->text, context);
        if (!name) {
            return;
        }
        // Refuse a file that cannot be saved before spending seconds on the line.
        const std::filesystem::path path = PathFromUtf8(*output);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            context.Fail(kExitBadInput, *output + ": is a directory");
            return;
        }
        const auto folder = path.has_parent_path() ? path.parent_path() : ".";
        if (!std::filesystem::is_directory(folder, error)) {
            context.Fail(kExitBadInput,
                         *output + ": the folder " + Utf8FromPath(folder) + " does not exist");
            return;
        }

        SerialLink link;
        TerminalEvents events = EventsFor(context);
        ModuleRead read = ReadConfiguration(link, ConfigImage{}, *name, events);
        HintAtAdapter(read.result, *name, events);
        // The dump comes before the save, as the console writes it at the end of its read.
        const bool dumped =
            !read.result.ok() || !*eeprom || WriteEepromDump(read.image, events).ok();
        events.Finish();
        if (!read.result.ok()) {
            context.exitCode = kExitFailed;
            return;
        }
        const WriteStatus saved = WriteConfigFile(path, read.image);
        if (!saved.ok()) {
            context.Fail(kExitFailed,
                         *output + ": cannot save the configuration read: " + saved.reason());
            return;
        }
        // The read stands when the dump could not be written, and the log says so; a script
        // must not take an old eeprom.bin for this module's.
        if (!dumped) {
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
        const auto name = ResolvePort(port->text, context);
        if (!name) {
            return;
        }
        ConfigImage image{};
        if (!LoadConfigFile(*file, image, context, "nothing was sent")) {
            return;
        }
        SerialLink link;
        TerminalEvents events = EventsFor(context);
        const OperationResult result = SendConfiguration(link, image, *name, events);
        HintAtAdapter(result, *name, events);
        events.Finish();
        if (!result.ok()) {
            context.exitCode = kExitFailed;
        }
    });
}

void AddVerify(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand(
        "verify",
        "Read a module and compare it with a configuration file (exit 1 when they differ)");
    command->footer(
        "Compares every byte a send writes and a read covers, with the file's bytes 4 and 5 as 0\n"
        "(a send always writes them so). A module that differs is listed field by field as\n"
        "telikon diff lists two files, the file's value first. Exit status: 0 when the module\n"
        "holds the file, 1 when it differs or could not be read, 2 for a file that cannot be\n"
        "used.");
    auto port = std::make_shared<PortOption>();
    auto file = std::make_shared<std::string>();
    AddPortOption(*command, port);
    command->add_option("file", *file, "The .tkn file to compare with")->required();
    command->callback([&context, port, file] {
        const auto name = ResolvePort(port->text, context);
        if (!name) {
            return;
        }
        ConfigImage image{};
        if (!LoadConfigFile(*file, image, context, "the module was not read")) {
            return;
        }
        SerialLink link;
        TerminalEvents events = EventsFor(context);
        const ModuleRead read = ReadConfiguration(link, ConfigImage{}, *name, events);
        HintAtAdapter(read.result, *name, events);
        events.Finish();
        if (!read.result.ok()) {
            context.exitCode = kExitFailed;
            return;
        }
        // Only the bytes the module was read in can differ.
        ConfigImage expected = ImageAsSent(image);
        ConfigImage found = expected;
        CopySentAndReadBack(read.image, found);
        const ImageDiff diff = CompareImages(expected, found, DiffScope::Module);
        if (diff.lines.empty()) {
            context.out << "The module holds " << *file << ".\n";
            return;
        }
        for (const std::string& line : diff.lines) {
            context.out << line << "\n";
        }
        const std::size_t fields = diff.fields;
        context.out << "The module differs from " << *file << " in " << fields
                    << (fields == 1 ? " field" : " fields")
                    << (diff.lines.size() > fields ? " and other bytes" : "") << ".\n";
        context.exitCode = kExitFailed;
    });
}

}  // namespace

void AddModuleCommands(CLI::App& app, CommandContext& context) {
    AddVersion(app, context);
    AddRead(app, context);
    AddSend(app, context);
    AddVerify(app, context);
}

}  // namespace telikon::cli
