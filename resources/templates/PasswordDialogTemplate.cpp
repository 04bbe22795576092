#include "StationIds.h"
#include "TemplateControls.h"
#include "Templates.h"

namespace telikon {

namespace {

using templates::Control;
using templates::kEditStyle;
using templates::Text;

using enum ControlKind;

}  // namespace

// The station window asks for a shared journal's password in it when the server wants one the
// journal's URI, PGPASSWORD and the pgpass file did not give. The question above the edit is the
// window's: the role and server, and after a wrong password the server's line.
const DialogTemplate& PasswordDialogTemplate() {
    using namespace style;
    static const DialogTemplate kTemplate{
        .id = 141,
        .caption = "Hasło do dziennika",
        .width = 220,
        .height = 92,
        .controls =
            {
                Control(station_ids::kPasswordPrompt, Label, "", 7, 7, 206, 40),
                Text("&Hasło:", 7, 53, 40, 8),
                Control(station_ids::kPasswordEdit, Edit, "", 50, 51, 163, 12,
                        kEditStyle | kPassword, "Hasło"),
                Control(kIdOk, DefaultPushButton, "OK", 109, 71, 50, 14, kTabStop),
                Control(kIdCancel, PushButton, "Anuluj", 163, 71, 50, 14, kTabStop),
            },
    };
    return kTemplate;
}

}  // namespace telikon
