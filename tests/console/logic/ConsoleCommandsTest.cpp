#include "ConsoleCommands.h"

#include <gtest/gtest.h>

#include <map>

#include "Templates.h"

namespace telikon {
namespace {

// The table and the window's template and menu name the same controls: a button or item the
// table lacks would do nothing in either window, and an entry the template lacks would make the
// Qt window fail to connect it.
TEST(ConsoleCommandsTest, EveryButtonAndMenuItemOfTheWindowHasOneEntryOfItsSource) {
    std::map<int, CommandSource> inWindow;
    for (const ControlTemplate& control : ConsoleDialogTemplate().controls) {
        if (control.kind == ControlKind::PushButton ||
            control.kind == ControlKind::DefaultPushButton ||
            control.kind == ControlKind::RadioButton) {
            inWindow[control.id] = CommandSource::Button;
        }
    }
    for (const MenuPopupTemplate& popup : ConsoleMenuTemplate().popups) {
        for (const MenuItemTemplate& item : popup.items) {
            if (item.command != 0) {
                inWindow[item.command] = CommandSource::MenuItem;
            }
        }
    }
    std::map<int, CommandSource> inTable;
    for (const ConsoleCommandEntry& entry : kConsoleCommands) {
        inTable[entry.id] = entry.source;
    }
    EXPECT_EQ(inTable, inWindow);
}

TEST(ConsoleCommandsTest, PortEntriesChooseTheirPortsNumber) {
    for (std::size_t i = 0; i < console_ids::kPortRadios.size(); ++i) {
        const ConsoleCommandEntry* radio = FindConsoleCommand(console_ids::kPortRadios[i]);
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->command, ConsoleCommand::SelectPort);
        EXPECT_EQ(radio->port, static_cast<int>(i) + 1);
        if (i < console_ids::kPortCommands.size()) {
            EXPECT_EQ(FindConsoleCommand(console_ids::kPortCommands[i])->port, radio->port);
        }
    }
    EXPECT_EQ(FindConsoleCommand(console_ids::kLogPane), nullptr);
}

}  // namespace
}  // namespace telikon
