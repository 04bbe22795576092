#include <string>
#include "EditorIds.h"
#include "TemplateControls.h"
#include "Templates.h"

namespace telikon {

namespace {

using templates::Control;
using templates::Text;

using namespace style;
using enum ControlKind;

using input_lines_id::kColumns;
// Indexed by the `column` argument of `Box`, so `Box(1, 3, …)` is named "Linia L1, WL".
const char* const kColumnNames[kColumns] = {"numer 1", "numer 2", "numer 3", "WL", "WYL"};

std::string LineName(int line) {
    return line <= 2 ? "Linia L" + std::to_string(line) : "Linia " + std::to_string(line);
}

// The check box of one line (1..10) and column (number 1, 2, 3, WL, WYL).
ControlTemplate Box(int line, int column, int x, int y, std::uint32_t extraStyle = 0) {
    return Control(input_lines_id::Box(line, column), CheckBox, "", x, y, 10, 8,
                   kTabStop | extraStyle, LineName(line) + ", " + kColumnNames[column]);
}

std::vector<ControlTemplate> Controls() {
    std::vector<ControlTemplate> controls{
        Box(1, 3, 35, 13),
        Box(1, 4, 51, 13),
        Box(1, 0, 78, 13),
        Box(2, 3, 36, 27),
        Box(2, 4, 51, 27),
        Box(2, 0, 78, 27),
        Box(2, 1, 94, 27),
        Box(2, 2, 108, 27),
        Control(kIdOk, DefaultPushButton, "OK", 7, 76, 50, 14, kTabStop),
        Control(kIdCancel, PushButton, "Anuluj", 71, 76, 50, 14, kTabStop),
        Box(1, 1, 94, 13),
        Box(1, 2, 108, 13),
    };
    // Lines 3 to 10 have no row of their own on screen; their boxes carry the bits through.
    const int hiddenColumnX[kColumns] = {78, 92, 105, 33, 51};
    for (int line = 3; line <= 10; ++line) {
        for (int column = 0; column < kColumns; ++column) {
            controls.push_back(
                Box(line, column, hiddenColumnX[column], 61 + (line - 3) * 6 / 7, kHidden));
        }
    }
    controls.push_back(Text("Linia L1", 5, 13, 28, 8));
    controls.push_back(Text("Linia L2", 5, 27, 28, 8));
    const char* const hiddenLines[] = {"Linia 3", "Linia 4", "Linia 5",    "Linia 6",
                                       "Linia 7", "Linia 8", "Linia 9/T1", "Linia 10/T2"};
    // `k` plays the part of line − 3, so each hidden label lands on the y of its line's hidden
    // boxes.
    for (int k = 0; k < 8; ++k) {
        controls.push_back(Text(hiddenLines[k], 7, 61 + k * 6 / 7, 26, 8, kHidden));
    }
    // Column headings sit under the L2 row, below its boxes at y 27.
    controls.push_back(Text("1", 80, 37, 8, 8, kNoWordWrap));
    controls.push_back(Text("2", 94, 37, 8, 8, kNoWordWrap));
    controls.push_back(Text("3", 110, 37, 8, 8, kNoWordWrap));
    controls.push_back(Text("WL", 33, 38, 12, 8));
    controls.push_back(Text("WYL", 51, 38, 18, 8));
    controls.push_back(Text("Przesyłane\nmeldunki", 29, 47, 39, 22, kAlignCenter));
    controls.push_back(Text("Powiadamiane\nnumery\ntelefonów", 70, 45, 52, 27, kAlignCenter));
    return controls;
}

}  // namespace

// The input lines editor: reports and notified numbers of lines L1 and L2 on screen, the
// other eight lines as hidden rows.
const DialogTemplate& InputLinesTemplate() {
    // Initialized once, on the first call; later calls return the same object.
    static const DialogTemplate kTemplate{
        .id = 134,
        .caption = "Linie  meldunkowe",
        .width = 128,
        .height = 102,
        .controls = Controls(),
    };
    return kTemplate;
}

}  // namespace telikon
