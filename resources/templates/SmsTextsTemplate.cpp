/*
 * Declares the SMS texts editor's template as one static list of controls. The visible part is
 * five single-line edits, each with a label to its left whose text is also the edit's accessible
 * name, plus OK and Cancel. Hidden edits, labels and a hidden, disabled "Spis kodów" button share
 * one row between the report edit and the buttons.
 */
#include "EditorIds.h"
#include "TemplateControls.h"
#include "Templates.h"

namespace telikon {

namespace {

using templates::Control;
using namespace sms_id;
using templates::Text;

using namespace style;
using enum ControlKind;

// A short name for the shared single-line edit style (border, horizontal auto-scroll, tab stop),
// combined with `kHidden` for the hidden edits.
constexpr std::uint32_t kEdit = templates::kEditStyle;

}  // namespace

// The SMS texts editor: the on and off texts of lines L1 and L2 and the report text. The
// hidden edits and labels have no function; the hidden button would open the codes list.
const DialogTemplate& SmsTextsTemplate() {
    // Built on the first call only. The visible edits are at x 69, are 160 wide and sit 18 apart
    // from y 15; each label at x 7 is about 2 units lower than its edit so the text lines up with
    // it.
    static const DialogTemplate kTemplate{
        .id = 131,
        .caption = "Teksty wiadomości SMS",
        .width = 240,
        .height = 146,
        .controls =
            {
                Control(kL1On, Edit, "", 69, 15, 160, 13, kEdit, "L1 - WŁĄCZENIE"),
                Control(kL1Off, Edit, "", 69, 33, 160, 13, kEdit, "L1 - wyłączenie"),
                Control(kL2On, Edit, "", 69, 51, 160, 13, kEdit, "L2 - WŁĄCZENIE"),
                Control(kL2Off, Edit, "", 69, 69, 160, 13, kEdit, "L2 - wyłączenie"),
                Control(kReport, Edit, "", 69, 87, 160, 13, kEdit, "RAPORT"),
                Control(kIdOk, DefaultPushButton, "OK", 45, 121, 50, 14, kTabStop),
                Control(kIdCancel, PushButton, "Anuluj", 143, 121, 50, 14, kTabStop),
                Control(kHiddenLine6, Edit, "", 7, 104, 24, 12, kEdit | kHidden),
                Control(kHiddenLine7, Edit, "", 33, 104, 24, 12, kEdit | kHidden),
                Control(kHiddenLine8, Edit, "", 59, 104, 24, 12, kEdit | kHidden),
                Control(kHiddenLine9, Edit, "", 85, 105, 24, 12, kEdit | kHidden),
                Control(kHiddenLine10, Edit, "", 111, 105, 24, 12, kEdit | kHidden),
                Control(kHiddenReport, Edit, "", 137, 105, 24, 12, kEdit | kHidden),
                Control(kCodesList, PushButton, "Spis kodów", 163, 101, 50, 14,
                        kTabStop | kHidden | kDisabled),
                Text("L1 - WŁĄCZENIE", 7, 17, 58, 8),
                Text("L1 - wyłączenie", 7, 35, 54, 8),
                Text("L2 - WŁĄCZENIE", 7, 53, 58, 8),
                Text("L2 - wyłączenie", 7, 72, 54, 8),
                Text("RAPORT", 7, 90, 31, 8),
                Text("Linia 6", 7, 106, 24, 8, kHidden),
                Text("Linia 7", 33, 106, 24, 8, kHidden),
                Text("Linia 8", 59, 107, 24, 8, kHidden),
                Text("Linia 9/T1", 85, 107, 24, 8, kHidden),
                Text("Linia 10/T1", 111, 108, 24, 8, kHidden),
                Text("Raport", 137, 108, 24, 8, kHidden),
            },
    };
    // The reference stays valid for the rest of the program, since the template is a
    // function-local static.
    return kTemplate;
}

}  // namespace telikon
