#include <string>
#include "EditorIds.h"
#include "TemplateControls.h"
#include "Templates.h"

namespace telikon {

namespace {

using templates::Control;
using namespace reports_id;
using templates::Text;

using namespace style;
using enum ControlKind;

constexpr int kColumnX[] = {71, 85, 100, 119};
constexpr int kRowY[] = {12, 43, 73};
const char* const kRowNames[] = {"Raport", "Odbieranie CLIP", "Sterowanie SMS"};
const char* const kColumnNames[] = {"numer 1", "numer 2", "numer 3", "DOWOLNY"};

// The grid box of a row (0..2) and a column (0..3), named for screen readers since it has no
// text of its own.
ControlTemplate Box(int id, int row, int column) {
    return Control(id, CheckBox, "", kColumnX[column], kRowY[row], 9, 8, kTabStop,
                   std::string(kRowNames[row]) + ", " + kColumnNames[column]);
}

std::vector<ControlTemplate> Controls() {
    std::vector<ControlTemplate> controls{
        Box(kReportPhone1, 0, 0),
        Box(kReportPhone2, 0, 1),
        Box(kReportPhone3, 0, 2),
        Box(kClipPhone1, 1, 0),
        Box(kClipPhone2, 1, 1),
        Box(kClipPhone3, 1, 2),
        Box(kClipAnyNumber, 1, 3),
        Box(kControlPhone1, 2, 0),
        Box(kControlPhone2, 2, 1),
        Box(kControlPhone3, 2, 2),
        Box(kControlAnyNumber, 2, 3),
        Control(kIdOk, DefaultPushButton, "OK", 26, 124, 50, 14, kTabStop),
        Control(kIdCancel, PushButton, "Anuluj", 95, 124, 50, 14, kTabStop),
        // Its text stands to the left of its box.
        Control(kIgnoreInputsAtStart, CheckBox, "Ignoruj stan wejść\nprzy starcie programu", 7, 96,
                82, 24, kTabStop | kLeftText),
        Text("Raport \nwysyłany na numery telefonów", 7, 7, 63, 24),
        Text("Odbieranie CLIP\ni raport na żądanie\ndla telefonów", 3, 36, 67, 27),
        Text("Sterowanie SMS\nz numerów telefonów", 7, 67, 57, 27),
    };
    const char* const columnTexts[] = {"1", "2", "3", "DOWOLNY"};
    const int columnWidths[] = {8, 8, 8, 36};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < (row == 0 ? 3 : 4); ++column) {
            controls.push_back(Text(columnTexts[column], kColumnX[column], kRowY[row] + 9,
                                    columnWidths[column], 8));
        }
    }
    return controls;
}

}  // namespace

// The reports and control editor: a grid of boxes for the three numbers and "any number".
const DialogTemplate& ReportsTemplate() {
    static const DialogTemplate kTemplate{
        .id = 133,
        .caption = "Ustawienia raportów i sterowania",
        .width = 171,
        .height = 145,
        .controls = Controls(),
    };
    return kTemplate;
}

}  // namespace telikon
