#include "StationIds.h"
#include "TemplateControls.h"
#include "Templates.h"
#include "Texts.h"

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
        .caption = TrNoop("Journal password"),
        .width = 220,
        .height = 92,
        .controls =
            {
                Control(station_ids::kPasswordPrompt, Label, "", 7, 7, 206, 40),
                Text(TrNoop("&Password:"), 7, 53, 40, 8),
                Control(station_ids::kPasswordEdit, Edit, "", 50, 51, 163, 12,
                        kEditStyle | kPassword, TrNoop("Password")),
                Control(kIdOk, DefaultPushButton, TrNoop("OK"), 109, 71, 50, 14, kTabStop),
                Control(kIdCancel, PushButton, TrNoop("Cancel"), 163, 71, 50, 14, kTabStop),
            },
        .translated = true,
    };
    return kTemplate;
}

}  // namespace telikon
