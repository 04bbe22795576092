#include "EditorIds.h"
#include "Templates.h"

namespace telikon {

// The list of the SMS variable codes: a read-only text that wraps its long lines.
const DialogTemplate& SmsCodesTemplate() {
    using namespace style;
    static const DialogTemplate kTemplate{
        .id = 132,
        .caption = "Dialog",
        .width = 185,
        .height = 204,
        .controls =
            {
                {kIdOk, ControlKind::DefaultPushButton, "OK", 67, 182, 50, 14, kTabStop, ""},
                {sms_codes_id::kList, ControlKind::Edit, "", 7, 7, 171, 172,
                 kMultiLine | kReadOnly | kBorder | kVScroll | kAutoVScroll | kTabStop,
                 "Kody zmiennych w tekstach SMS"},
            },
    };
    return kTemplate;
}

}  // namespace telikon
