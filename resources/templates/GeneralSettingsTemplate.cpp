/*
 * Defines the general settings editor as a static template built on the first call. Each setting
 * is an edit or check box under its general_id value, with an accessible name that spells out what
 * its short text leaves out, while the plain texts around them are labels. Template order is the
 * order in which the dialog creates the controls, and so their tab order, which differs from the
 * layout on screen.
 */
#include "EditorIds.h"
#include "TemplateControls.h"
#include "Templates.h"

namespace telikon {

namespace {

using templates::Control;
using namespace general_id;
using templates::Text;

using namespace style;
using enum ControlKind;

// Every visible edit takes the shared templates::kEditStyle, and the hidden edits OR kHidden onto
// the same style.
constexpr std::uint32_t kEdit = templates::kEditStyle;
// Check boxes and push buttons take only the tab stop, so Tab reaches each visible one. The hidden
// ones add kHidden, which also keeps Tab from stopping on them.
constexpr std::uint32_t kBox = kTabStop;
constexpr std::uint32_t kButton = kTabStop;

}  // namespace

// The general settings editor: numbers, PIN, network, report period, SMS limit, thermostats
// and output functions. The hidden controls have no function and are never shown.
const DialogTemplate& GeneralSettingsTemplate() {
    // Coordinates are dialog units in a 244 by 231 client area. Tab follows the list, not the
    // screen: OK and Anuluj at y 210 come before the check boxes at y 123 to 167, and the GSM
    // network edit comes last although it sits at y 22. The two black frames enclose the T1 block
    // from y 102 to 157 and the T2 block from 164 to 195. Right-aligned labels end just left of
    // their box: the T1 thermostat label spans x 6 to 63 before its check box at 68, and each
    // threshold-crossings label ends at 140, where its check box begins.
    static const DialogTemplate kTemplate{
        .id = 129,
        .caption = "Ustawienia ogólne",
        .width = 244,
        .height = 231,
        .controls =
            {
                Control(kSmsc, Edit, "", 41, 7, 79, 12, kEdit, "SMSC"),
                Control(kTMobile, PushButton, "T-Mobile", 122, 7, 33, 12, kButton),
                Control(kOrange, PushButton, "Orange", 156, 7, 29, 12, kButton),
                Control(kPlus, PushButton, "Plus", 186, 7, 24, 12, kButton),
                Control(kPlay, PushButton, "Play", 211, 7, 24, 12, kButton),
                Control(kPhone1, Edit, "", 41, 20, 79, 12, kEdit, "Numer 1"),
                Control(kPhone2, Edit, "", 41, 33, 79, 12, kEdit, "Numer 2"),
                Control(kPhone3, Edit, "", 41, 46, 79, 13, kEdit, "Numer 3"),
                Control(kPin, Edit, "", 44, 60, 28, 13, kEdit, "Numer PIN"),
                Control(kPeriodicReportActive, CheckBox, "aktywny,", 68, 77, 44, 10, kBox,
                        "Raport okresowy aktywny"),
                Control(kReportPeriod, Edit, "", 133, 76, 28, 13, kEdit,
                        "Raport okresowy, okres w minutach"),
                Control(kSmsLimitActive, CheckBox, "aktywne,", 68, 90, 45, 10, kBox,
                        "Ograniczenie SMS aktywne"),
                Control(kSmsLimit, Edit, "", 133, 89, 28, 13, kEdit,
                        "Ograniczenie SMS, max SMS między raportami"),
                Control(kThermostatT1Active, CheckBox, "aktywny,", 68, 107, 44, 10, kBox,
                        "Termostat T1/P1 aktywny"),
                Control(kT1Low, Edit, "", 125, 107, 28, 13, kEdit, "Termostat T1/P1, TL"),
                Control(kT1High, Edit, "", 170, 107, 28, 13, kEdit, "Termostat T1/P1, TH"),
                Control(kThermostatT2Active, CheckBox, "aktywny,", 68, 179, 44, 10, kBox,
                        "Termostat T2/P2 aktywny"),
                Control(kT2Low, Edit, "", 126, 180, 28, 13, kEdit, "Termostat T2/P2, TL"),
                Control(kT2High, Edit, "", 171, 180, 28, 13, kEdit, "Termostat T2/P2, TH"),
                Control(kOutputRetention, CheckBox, "aktywna", 68, 198, 43, 10, kBox,
                        "Remanencja wyjść aktywna"),
                Control(kIdOk, DefaultPushButton, "OK", 43, 210, 50, 14, kButton),
                Control(kIdCancel, PushButton, "Anuluj", 167, 210, 50, 14, kButton),
                Control(kUnusedBox1, CheckBox, "Aktywny", 194, 72, 43, 10, kBox | kHidden),
                Control(kUnusedBox2, CheckBox, "Aktywne", 143, 43, 43, 10, kBox | kHidden),
                Control(kUnusedBox3, CheckBox, "Aktywny przez", 141, 45, 61, 10, kBox | kHidden),
                Control(kUnusedEdit1, Edit, "", 207, 38, 28, 13, kEdit | kHidden),
                Control(kUnusedBox4, CheckBox, "Aktywny", 190, 42, 40, 10, kBox | kHidden),
                Text("SMSC", 7, 8, 21, 8),
                Text("Numer 1", 7, 20, 30, 8),
                Text("Numer 2", 7, 34, 30, 8),
                Text("Numer 3", 7, 48, 30, 8),
                Text("Ograniczenie SMS", 3, 90, 64, 8),
                Text("Raport okresowy", 7, 77, 56, 8),
                Text("Termostat T1/P1\n(grzanie)", 6, 105, 57, 16, kAlignRight),
                Text("max:", 115, 91, 16, 8),
                Text("SMS między raportami", 162, 91, 76, 8),
                Text("okres:", 110, 78, 21, 8),
                Text("minut", 163, 78, 20, 8),
                Text("TL=", 108, 108, 14, 8),
                Text("TH=", 154, 108, 15, 8),
                Text("C", 203, 110, 8, 8),
                Text("Remanencja wyjść", 2, 198, 65, 8),
                Text("Nr sieci GSM:\n(0...99)", 122, 22, 45, 18, kAlignRight),
                Text("%  czas ładowania", 210, 46, 8, 8, kHidden),
                Text("(0=wybór\rautomatyczny)", 191, 22, 52, 21),
                Control(kUnusedEdit2, Edit, "", 212, 41, 13, 13, kEdit | kHidden),
                Control(kUnusedEdit3, Edit, "", 209, 43, 28, 13, kEdit | kHidden),
                Text("Numer PIN", 5, 62, 38, 10),
                Text("Niewłaściwy PIN zablokuje kartę SIM !!!", 76, 62, 136, 11),
                Text("Termostat T2/P2", 6, 180, 57, 17, kAlignRight),
                Control(kUnusedBox5, CheckBox, "Aktywne", 170, 39, 43, 10, kBox | kHidden),
                Text("o", 200, 103, 8, 8),
                Text("TL=", 109, 181, 14, 8),
                Text("TH=", 155, 181, 15, 8),
                Text("C", 204, 181, 8, 8),
                Text("o", 200, 174, 8, 8),
                Control(kP1BlockedByL1, CheckBox, "aktywne", 68, 140, 43, 10, kBox,
                        "Blokowanie P1 wejściem L1 aktywne"),
                Text("Blokowanie P1\nwejściem L1", 8, 137, 55, 17, kAlignRight),
                Control(kCarriedThrough, CheckBox, "aktywne", 191, 166, 22, 10, kBox | kHidden),
                Control(kP1PulseAfterClip, CheckBox, "aktywne", 181, 140, 43, 10, kBox,
                        "Generowanie impulsu P1 po odebraniu CLIP aktywne"),
                Text("Gener. impulsu P1\npo odebraniu CLIP", 114, 137, 63, 18, kAlignRight),
                Control(kNoControlId, BlackFrame, "", 4, 102, 220, 55),
                Control(kNoControlId, BlackFrame, "", 4, 164, 220, 31),
                Text("Raportowanie przekroczenia progów T1", 2, 124, 138, 8, kAlignRight),
                Control(kReportT1Crossings, CheckBox, "aktywne", 140, 123, 43, 10, kBox,
                        "Raportowanie przekroczenia progów T1 aktywne"),
                Text("Raportowanie przekroczenia progów T2", 2, 167, 138, 8, kAlignRight),
                Control(kReportT2Crossings, CheckBox, "aktywne", 140, 167, 43, 10, kBox,
                        "Raportowanie przekroczenia progów T2 aktywne"),
                Control(kGsmNetwork, Edit, "", 169, 22, 19, 14, kEdit, "Nr sieci GSM"),
            },
    };
    // The reference is to a static, so it stays valid after the call and every caller sees the
    // same controls.
    return kTemplate;
}

}  // namespace telikon
