#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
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
#include "Texts.h"
#include "Utf8Path.h"

namespace telikon::cli {

using report::CompareImages;
using report::DiffScope;
using report::ImageDiff;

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

// Registers --port on `command`, resolved when the command runs: `run` is given the port, and is
// not called for text that names none.
void OnPort(CLI::App& command, CommandContext& context,
            std::function<void(const PortName& port)> run) {
    auto text = std::make_shared<std::string>();
    command
        .add_option("-p,--port", *text,
                    Format(Tr("COM1 to COM9 (the device in TELIKON_COM<n>, else the one assigned "
                              "with telikon ports assign, else the system's own: %s for COM1) or "
                              "a device path"),
                           DefaultPortDevice(1)))
        ->required();
    command.callback([&context, text, run = std::move(run)] {
        PortName port;
        if (const PortTextStatus resolved = ResolvePort(*text, port); !resolved.ok()) {
            context.Fail(kExitBadInput, resolved.reason());
            return;
        }
        run(port);
    });
}

// A command on a port and a configuration file: both are checked before the line is touched, a
// file that cannot be used reported with `untouched` (what was therefore not done).
void OnPortAndFile(
    CLI::App& command, CommandContext& context, const std::string& fileHelp, std::string untouched,
    std::function<void(const PortName& port, const std::string& file, ConfigImage& image)> run) {
    auto file = std::make_shared<std::string>();
    OnPort(command, context,
           [&context, file, untouched = std::move(untouched),
            run = std::move(run)](const PortName& port) {
               ConfigImage image{};
               if (LoadConfigFile(*file, image, context, untouched)) {
                   run(port, *file, image);
               }
           });
    command.add_option("file", *file, fileHelp)->required();
}

// The end of an operation that leaves nothing but its outcome: the hint after a port that did not
// answer, and exit status 1 when it failed.
void FinishOperation(const OperationResult& result, const PortName& port, TerminalEvents& events,
                     CommandContext& context) {
    HintAtAdapter(result, port, events);
    events.Finish();
    if (!result.ok()) {
        context.exitCode = kExitFailed;
    }
}

// The last line of a verify that found differences.
std::string DifferenceText(const std::string& file, const ImageDiff& diff) {
    const std::size_t fields = diff.fields;
    if (diff.lines.size() > fields) {
        return Format(TrPlural("The module differs from %s in %s field and other bytes.",
                               "The module differs from %s in %s fields and other bytes.", fields),
                      file, fields);
    }
    return Format(TrPlural("The module differs from %s in %s field.",
                           "The module differs from %s in %s fields.", fields),
                  file, fields);
}

void AddVersion(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand("version", Tr("Ask a module for its version"));
    OnPort(*command, context, [&context](const PortName& port) {
        SerialLink link;
        TerminalEvents events = EventsFor(context);
        FinishOperation(QueryModuleVersion(link, port, events), port, events, context);
    });
}

void AddRead(CLI::App& app, CommandContext& context) {
    auto* command =
        app.add_subcommand("read", Tr("Read the configuration from a module into a file"));
    auto output = std::make_shared<std::string>();
    auto eeprom = std::make_shared<bool>(false);
    OnPort(*command, context, [&context, output, eeprom](const PortName& port) {
        // Refuse a file that cannot be saved before spending seconds on the line.
        if (!CheckOutputFile(*output, context)) {
            return;
        }
        const std::filesystem::path path = PathFromUtf8(*output);

        SerialLink link;
        TerminalEvents events = EventsFor(context);
        ModuleRead read = ReadConfiguration(link, ConfigImage{}, port, events);
        HintAtAdapter(read.result, port, events);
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
            context.Fail(kExitFailed, Format(Tr("%s: cannot save the configuration read: %s"),
                                             *output, saved.reason()));
            return;
        }
        // The read stands when the dump could not be written, and the log says so; a script
        // must not take an old eeprom.bin for this module's.
        if (!dumped) {
            context.Fail(
                kExitFailed,
                Format(Tr("%s: the dump was not written in the current folder"), "eeprom.bin"));
        }
    });
    command->add_option("-o,--output", *output, Tr("The .tkn file to write"))->required();
    command->add_flag(
        "--eeprom", *eeprom,
        Tr("Also write the first 512 bytes read to eeprom.bin in the current folder"));
}

void AddSend(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand("send", Tr("Send a configuration file to a module"));
    OnPortAndFile(*command, context, Tr("The .tkn file to send"), Tr("nothing was sent"),
                  [&context](const PortName& port, const std::string&, ConfigImage& image) {
                      SerialLink link;
                      TerminalEvents events = EventsFor(context);
                      FinishOperation(SendConfiguration(link, image, port, events), port, events,
                                      context);
                  });
}

void AddVerify(CLI::App& app, CommandContext& context) {
    auto* command = app.add_subcommand(
        "verify",
        Tr("Read a module and compare it with a configuration file (exit 1 when they differ)"));
    command->footer(Tr(
        "Compares every byte a send writes and a read covers, with the file's bytes 4 and 5 as 0\n"
        "(a send always writes them so). A module that differs is listed field by field as\n"
        "telikon diff lists two files, the file's value first. Exit status: 0 when the module\n"
        "holds the file, 1 when it differs or could not be read, 2 for a file that cannot be\n"
        "used."));
    OnPortAndFile(*command, context, Tr("The .tkn file to compare with"),
                  Tr("the module was not read"),
                  [&context](const PortName& port, const std::string& file, ConfigImage& image) {
                      SerialLink link;
                      TerminalEvents events = EventsFor(context);
                      const ModuleRead read = ReadConfiguration(link, ConfigImage{}, port, events);
                      FinishOperation(read.result, port, events, context);
                      if (!read.result.ok()) {
                          return;
                      }
                      // Only the bytes the module was read in can differ.
                      ConfigImage expected = ImageAsSent(image);
                      ConfigImage found = expected;
                      CopySentAndReadBack(read.image, found);
                      const ImageDiff diff = CompareImages(expected, found, DiffScope::Module);
                      if (diff.lines.empty()) {
                          context.out << Format(Tr("The module holds %s."), file) << '\n';
                          return;
                      }
                      for (const std::string& line : diff.lines) {
                          context.out << line << "\n";
                      }
                      context.out << DifferenceText(file, diff) << '\n';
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
