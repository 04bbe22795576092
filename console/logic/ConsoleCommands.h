#pragma once

#include <array>
#include <cstddef>

#include "ConsoleIds.h"
#include "DialogTemplate.h"
#include "EditorCatalogue.h"

namespace telikon {

// What a button or a menu item of the console window does.
enum class ConsoleCommand {
    OpenFile,
    SaveFile,
    PrintSheet,  // "Drukuj arkusz…": the configuration sheet as a page, opened in the browser
    Exit,
    Cancel,  // the hidden Cancel button, which Escape reaches: it never closes the window
    Read,
    Send,
    Version,
    OpenEditor,  // the entry's `editor`
    SelectPort,  // the entry's `port`
    About,
    AssignPorts,
    Station,  // the station window
};

// A control in the window's client area, or an item of its menu.
enum class CommandSource { Button, MenuItem };

struct ConsoleCommandEntry {
    int id = 0;
    CommandSource source = CommandSource::Button;
    ConsoleCommand command = ConsoleCommand::Exit;
    EditorKind editor = EditorKind::GeneralSettings;  // OpenEditor's
    int port = 0;                                     // SelectPort's, 1..9
};

// Every button and menu item of the console window and what it does: each window connects its
// controls from this table alone.
inline constexpr auto kConsoleCommands = [] {
    namespace ids = console_ids;
    using enum ConsoleCommand;
    constexpr std::size_t kPairs = 10;  // a button and a menu item that do the same
    std::array<ConsoleCommandEntry,
               kPairs * 2 + 6 + ids::kPortRadios.size() + ids::kPortCommands.size()>
        table{};
    std::size_t n = 0;
    const auto pair = [&](int button, int item, ConsoleCommand command,
                          EditorKind editor = EditorKind::GeneralSettings) {
        table[n++] = {button, CommandSource::Button, command, editor};
        table[n++] = {item, CommandSource::MenuItem, command, editor};
    };
    pair(ids::kOpenButton, ids::kOpenCommand, OpenFile);
    pair(ids::kSaveButton, ids::kSaveCommand, SaveFile);
    pair(ids::kExitButton, ids::kExitCommand, Exit);
    pair(ids::kReadButton, ids::kReadCommand, Read);
    pair(ids::kSendButton, ids::kSendCommand, Send);
    pair(ids::kVersionButton, ids::kVersionCommand, Version);
    pair(ids::kGeneralSettingsButton, ids::kGeneralSettingsCommand, OpenEditor,
         EditorKind::GeneralSettings);
    pair(ids::kInputLinesButton, ids::kInputLinesCommand, OpenEditor, EditorKind::InputLines);
    pair(ids::kSmsTextsButton, ids::kSmsTextsCommand, OpenEditor, EditorKind::SmsTexts);
    pair(ids::kReportsButton, ids::kReportsCommand, OpenEditor, EditorKind::Reports);
    table[n++] = {kIdOk, CommandSource::Button, Exit};  // Enter, through the hidden default button
    table[n++] = {kIdCancel, CommandSource::Button, Cancel};
    table[n++] = {ids::kAboutCommand, CommandSource::MenuItem, About};
    table[n++] = {ids::kAssignPortsCommand, CommandSource::MenuItem, AssignPorts};
    table[n++] = {ids::kStationCommand, CommandSource::MenuItem, Station};
    table[n++] = {ids::kPrintSheetCommand, CommandSource::MenuItem, PrintSheet};
    for (std::size_t i = 0; i < ids::kPortRadios.size(); ++i) {
        table[n++] = {ids::kPortRadios[i], CommandSource::Button, SelectPort,
                      EditorKind::GeneralSettings, static_cast<int>(i) + 1};
    }
    for (std::size_t i = 0; i < ids::kPortCommands.size(); ++i) {
        table[n++] = {ids::kPortCommands[i], CommandSource::MenuItem, SelectPort,
                      EditorKind::GeneralSettings, static_cast<int>(i) + 1};
    }
    return table;
}();

static_assert(
    [] {
        for (std::size_t i = 0; i < kConsoleCommands.size(); ++i) {
            if (kConsoleCommands[i].id == 0) {
                return false;
            }
            for (std::size_t j = 0; j < i; ++j) {
                if (kConsoleCommands[j].id == kConsoleCommands[i].id) {
                    return false;
                }
            }
        }
        return true;
    }(),
    "every entry of the command table filled, each id in it once");

// The entry of control or menu item `id`; nullptr for one that is not a command.
constexpr const ConsoleCommandEntry* FindConsoleCommand(int id) {
    for (const ConsoleCommandEntry& entry : kConsoleCommands) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace telikon
