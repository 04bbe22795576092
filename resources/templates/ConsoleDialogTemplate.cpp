#include "TemplateControls.h"
#include "Templates.h"

namespace telikon {

namespace {

using templates::Control;

using namespace style;
using enum ControlKind;

constexpr std::uint32_t kButton = kTabStop;
constexpr std::uint32_t kHiddenEdit = kHidden | kBorder | kAutoHScroll | kTabStop;
constexpr std::uint32_t kLogPane =
    kMultiLine | kReadOnly | kBorder | kVScroll | kAutoVScroll | kAutoHScroll;

}  // namespace

// The main console window.
const DialogTemplate& ConsoleDialogTemplate() {
    static const DialogTemplate kTemplate{
        .id = 102,
        .caption = "Konsola TELIKON",
        .width = 286,
        .height = 225,
        .menuId = 130,
        .controls =
            {
                Control(1026, PushButton, "Ustawienia ogólne", 17, 22, 73, 14, kButton),
                Control(1028, PushButton, "Linie wejsciowe", 17, 44, 73, 14, kButton),
                Control(1029, PushButton, "Teksty SMS", 17, 66, 73, 14, kButton),
                Control(1027, PushButton, "Raporty i sterowanie", 18, 89, 73, 14, kButton),
                Control(1030, PushButton, "Odczytaj z dysku", 120, 18, 73, 14, kButton),
                Control(1031, PushButton, "Zapisz na dysk", 120, 38, 73, 14, kButton),
                Control(1032, PushButton, "Wersja modułu", 120, 58, 73, 14, kButton),
                Control(1033, PushButton, "Odczytaj z modułu", 120, 78, 73, 14, kButton),
                Control(1034, PushButton, "Wyślij do modułu", 120, 98, 73, 14, kButton),
                Control(1035, PushButton, "Koniec pracy", 120, 118, 73, 14, kButton),
                Control(kIdOk, DefaultPushButton, "OK", 213, 108, 25, 9, kHidden | kTabStop),
                Control(kIdCancel, PushButton, "Cancel", 219, 129, 27, 7, kHidden | kTabStop),
                Control(1014, Edit, "", 213, 115, 19, 13, kHiddenEdit, "Pole ukryte 1"),
                Control(1015, Edit, "", 239, 118, 24, 12, kHiddenEdit, "Pole ukryte 2"),
                Control(1019, Edit, "", 7, 140, 275, 78, kLogPane, "Dziennik konsoli"),
                Control(kNoControlId, GroupBox, "Ustawienia modułu", 7, 7, 94, 131),
                Control(kNoControlId, GroupBox, "Operacje", 112, 7, 94, 131),
                Control(1036, RadioButton, "COM1", 219, 18, 36, 10, kGroup | kTabStop),
                Control(1039, RadioButton, "COM2", 219, 27, 36, 10, kTabStop),
                Control(1040, RadioButton, "COM3", 219, 36, 36, 10, kTabStop),
                Control(1041, RadioButton, "COM4", 219, 45, 36, 10, kTabStop),
                Control(kNoControlId, GroupBox, "Port komunikacji", 211, 7, 64, 94),
                Control(1042, RadioButton, "COM5", 219, 54, 36, 10, kTabStop),
                Control(1043, RadioButton, "COM6", 219, 63, 36, 10, kTabStop),
                Control(1044, RadioButton, "COM7", 219, 72, 36, 10, kTabStop),
                Control(1045, RadioButton, "COM8", 219, 81, 36, 10, kTabStop),
                Control(1046, RadioButton, "COM9", 219, 90, 36, 10, kTabStop),
            },
    };
    return kTemplate;
}

// The window menu of the main console window.
const MenuTemplate& ConsoleMenuTemplate() {
    static const MenuTemplate kMenu{
        .id = 130,
        .popups =
            {
                {"&Plik",
                 {{32771, "Otwórz konfigurację z dysku"},
                  {32772, "Zapisz konfigurację na dysk"},
                  {32773, "Koniec pracy"}}},
                {"&Edycja",
                 {{32774, "Odczytaj konfigurację z modułu"},
                  {32775, "Wyślij konfigurację do modułu"}}},
                {"&Konfiguracja modułu",
                 {{32782, "Ustawienia ogólne"},
                  {32783, "Ustawienia linii"},
                  {32784, "Teksty SMS"},
                  {32785, "Raporty i sterowanie"}}},
                {"Port &COM",
                 {{32776, "COM &1"},
                  {32777, "COM &2"},
                  {32778, "COM &3"},
                  {32779, "COM &4"},
                  {32794, "COM &5"},
                  {32795, "COM &6"}}},
                {"&Informacje", {{32780, "Wersja modułu"}, {16, "O programie"}}},
            },
    };
    return kMenu;
}

std::string_view StringResource(int id) {
    switch (id) {
        case kIdsAboutBox:
            return "&About telikon-console...";
        default:
            return {};
    }
}

}  // namespace telikon
