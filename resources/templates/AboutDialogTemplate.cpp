/*
 * Defines the about box as a template built once and shared by every caller. It holds an icon, the
 * program's name, the word "Wersja" followed by an empty label under kVersionLabel that screen
 * readers name as the version number, a credit line, a further text line and the OK button.
 */
#include "ConsoleIds.h"
#include "TemplateControls.h"
#include "Templates.h"

namespace telikon {

namespace {

using templates::Control;

using enum ControlKind;

}  // namespace

// The about box.
const DialogTemplate& AboutDialogTemplate() {
    using namespace style;
    // A function-local static is initialised exactly once, on the first call, even with concurrent
    // callers. It lives until exit, so the returned reference never dangles.
    static const DialogTemplate kTemplate{
        .id = 100,
        .caption = "O programie",
        .width = 246,
        .height = 92,
        .controls =
            {
                Control(kNoControlId, Icon, "128", 11, 14, 0, 0, 0, "Ikona programu"),
                Control(kNoControlId, Label, "Konsola konfiguracji modułu TELIKON", 40, 11, 145, 8),
                Control(kNoControlId, Label, "Wersja", 40, 24, 26, 8),
                Control(console_ids::kVersionLabel, Label, "", 69, 24, 84, 8, 0, "Numer wersji"),
                Control(kNoControlId, Label, "Opracowanie: zespół konsoli TELIKON", 7, 41, 232, 8,
                        kAlignCenter),
                Control(kNoControlId, Label, "https://telikon.example.org", 72, 54, 135, 10),
                Control(kIdOk, DefaultPushButton, "OK", 98, 70, 50, 14, kTabStop),
            },
    };
    return kTemplate;
}

}  // namespace telikon
