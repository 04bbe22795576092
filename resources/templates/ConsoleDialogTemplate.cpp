/*
 * Defines the main console window and its menu bar as static templates, each built on first use
 * and returned by reference, plus the one string resource looked up by id. The window's buttons
 * and the menu's commands carry console_ids values, and the window template's menuId equals the
 * menu's own id.
 */
#include "ConsoleIds.h"
#include "TemplateControls.h"
#include "Templates.h"

namespace telikon {

namespace {

using templates::Control;
using namespace console_ids;

using namespace style;
using enum ControlKind;

// Push buttons take only the tab stop. The OK and Cancel buttons add kHidden to it.
constexpr std::uint32_t kButton = kTabStop;
// Hidden edits are still bordered, scrollable tab stops, but kHidden keeps them off screen and out
// of the Tab cycle.
constexpr std::uint32_t kHiddenEdit = kHidden | kBorder | kAutoHScroll | kTabStop;
// The log pane is the window's only multi-line control; kReadOnly lets it show text without being
// typed into.
constexpr std::uint32_t kLogPaneStyle =
    kMultiLine | kReadOnly | kBorder | kVScroll | kAutoVScroll | kAutoHScroll;

}  // namespace

// The main console window.
const DialogTemplate& ConsoleDialogTemplate() {
    // Positions are dialog units in a 286 by 225 client area. Each group box encloses its column:
    // "Ustawienia modułu" spans x 7 to 101 around buttons at x 17 to 91, and "Operacje" spans 112
    // to 206 around buttons at 120 to 193. The nine port radios step down 9 units from y 18 to 90,
    // ending at 100 inside "Port komunikacji", which ends at 101; only the first starts a group
    // with kGroup. The log pane runs from x 7 to 282 and y 140 to 218. Template order is tab
    // order, so Tab goes through the settings column, then the operations column, then the ports.
    static const DialogTemplate kTemplate{
        .id = 102,
        .caption = "Konsola TELIKON",
        .width = 286,
        .height = 225,
        .menuId = 130,
        .controls =
            {
                Control(kGeneralSettingsButton, PushButton, "Ustawienia ogólne", 17, 22, 73, 14,
                        kButton),
                Control(kInputLinesButton, PushButton, "Linie wejsciowe", 17, 44, 73, 14, kButton),
                Control(kSmsTextsButton, PushButton, "Teksty SMS", 17, 66, 73, 14, kButton),
                Control(kReportsButton, PushButton, "Raporty i sterowanie", 18, 89, 73, 14,
                        kButton),
                Control(kOpenButton, PushButton, "Odczytaj z dysku", 120, 18, 73, 14, kButton),
                Control(kSaveButton, PushButton, "Zapisz na dysk", 120, 38, 73, 14, kButton),
                Control(kVersionButton, PushButton, "Wersja modułu", 120, 58, 73, 14, kButton),
                Control(kReadButton, PushButton, "Odczytaj z modułu", 120, 78, 73, 14, kButton),
                Control(kSendButton, PushButton, "Wyślij do modułu", 120, 98, 73, 14, kButton),
                Control(kExitButton, PushButton, "Koniec pracy", 120, 118, 73, 14, kButton),
                Control(kIdOk, DefaultPushButton, "OK", 213, 108, 25, 9, kHidden | kTabStop),
                Control(kIdCancel, PushButton, "Cancel", 219, 129, 27, 7, kHidden | kTabStop),
                Control(kHiddenEdit1, Edit, "", 213, 115, 19, 13, kHiddenEdit, "Pole ukryte 1"),
                Control(kHiddenEdit2, Edit, "", 239, 118, 24, 12, kHiddenEdit, "Pole ukryte 2"),
                Control(kLogPane, Edit, "", 7, 140, 275, 78, kLogPaneStyle, "Dziennik konsoli"),
                Control(kNoControlId, GroupBox, "Ustawienia modułu", 7, 7, 94, 131),
                Control(kNoControlId, GroupBox, "Operacje", 112, 7, 94, 131),
                Control(kPortRadios[0], RadioButton, "COM1", 219, 18, 36, 10, kGroup | kTabStop),
                Control(kPortRadios[1], RadioButton, "COM2", 219, 27, 36, 10, kTabStop),
                Control(kPortRadios[2], RadioButton, "COM3", 219, 36, 36, 10, kTabStop),
                Control(kPortRadios[3], RadioButton, "COM4", 219, 45, 36, 10, kTabStop),
                Control(kNoControlId, GroupBox, "Port komunikacji", 211, 7, 67, 94),
                Control(kPortRadios[4], RadioButton, "COM5", 219, 54, 36, 10, kTabStop),
                Control(kPortRadios[5], RadioButton, "COM6", 219, 63, 36, 10, kTabStop),
                Control(kPortRadios[6], RadioButton, "COM7", 219, 72, 36, 10, kTabStop),
                Control(kPortRadios[7], RadioButton, "COM8", 219, 81, 36, 10, kTabStop),
                Control(kPortRadios[8], RadioButton, "COM9", 219, 90, 36, 10, kTabStop),
            },
    };
    return kTemplate;
}

// The window menu of the main console window.
const MenuTemplate& ConsoleMenuTemplate() {
    using namespace console_ids;
    // Lists the menu bar's five popups in order. An ampersand marks the following letter as the
    // access key, so Alt+P opens "&Plik" and pressing 1 in the open port popup picks "COM &1".
    static const MenuTemplate kMenu{
        .id = 130,
        .popups =
            {
                {"&Plik",
                 {{kOpenCommand, "Otwórz konfigurację z dysku"},
                  {kSaveCommand, "Zapisz konfigurację na dysk"},
                  {kPrintSheetCommand, "Drukuj arkusz…"},
                  {0, ""},
                  {kStationCommand, "Stanowisko programowania…"},
                  {0, ""},
                  {kExitCommand, "Koniec pracy"}}},
                {"&Edycja",
                 {{kReadCommand, "Odczytaj konfigurację z modułu"},
                  {kSendCommand, "Wyślij konfigurację do modułu"}}},
                {"&Konfiguracja modułu",
                 {{kGeneralSettingsCommand, "Ustawienia ogólne"},
                  {kInputLinesCommand, "Ustawienia linii"},
                  {kSmsTextsCommand, "Teksty SMS"},
                  {kReportsCommand, "Raporty i sterowanie"}}},
                {"Port &COM",
                 {{kPortCommands[0], "COM &1"},
                  {kPortCommands[1], "COM &2"},
                  {kPortCommands[2], "COM &3"},
                  {kPortCommands[3], "COM &4"},
                  {kPortCommands[4], "COM &5"},
                  {kPortCommands[5], "COM &6"},
                  {0, ""},
                  {kAssignPortsCommand, "&Przypisz porty…"}}},
                {"&Informacje",
                 {{kVersionCommand, "Wersja modułu"}, {kAboutCommand, "O programie"}}},
            },
    };
    return kMenu;
}

// Only kIdsAboutBox has a text; every other id yields an empty view. The views point at string
// literals, so they stay valid for the whole run.
std::string_view StringResource(int id) {
    switch (id) {
        case kIdsAboutBox:
            return "&About telikon-console...";
        default:
            return {};
    }
}

}  // namespace telikon
