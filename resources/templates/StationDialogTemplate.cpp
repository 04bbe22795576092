/*
 * Builds the station window's template by having four helpers append their regions to one control
 * list. The job setup fills the left column (x 7 to 207) and the run buttons fill the bottom row
 * at y 372. The tallies and other stations' pane sit at the top right, above a four-by-four grid
 * of port tiles. The per-port controls are made for all `kMaxPorts` ports and are hidden. Their
 * names and titles contain "%s", which the `places` entries fill with the slot's 1-based number.
 * The texts are marked with `TrNoop`, and the template is flagged as translated.
 */
#include <string>

#include "StationIds.h"
#include "TemplateControls.h"
#include "Templates.h"
#include "Texts.h"

namespace telikon {

namespace {

using templates::Control;
using templates::kEditStyle;
using templates::Text;
using namespace station_ids;

using namespace style;
using enum ControlKind;

// Buttons need only the tab stop.
constexpr std::uint32_t kButton = kTabStop;
// Path fields are bordered, read-only and scroll horizontally, so a long path stays whole on one
// line.
constexpr std::uint32_t kPathStyle = kBorder | kAutoHScroll | kReadOnly | kTabStop;
// Multi-line, read-only panes that scroll vertically.
constexpr std::uint32_t kPaneStyle =
    kMultiLine | kReadOnly | kBorder | kVScroll | kAutoVScroll | kTabStop;

// The job's setup, in the left column.
void AddSetup(std::vector<ControlTemplate>& controls) {
    // The group frame spans y 4 to 366, enclosing everything from the template path down to the
    // problems pane, which ends at y 361.
    controls.push_back(Control(kNoControlId, GroupBox, TrNoop("Job"), 7, 4, 200, 362));
    controls.push_back(Text(TrNoop("Configuration template:"), 13, 15, 150, 8));
    controls.push_back(
        Control(kTemplateEdit, Edit, "", 13, 24, 148, 12, kPathStyle, TrNoop("Template")));
    controls.push_back(Control(kTemplateButton, PushButton, TrNoop("Choose…"), 164, 23, 37, 14,
                               kButton, TrNoop("Choose the template")));
    controls.push_back(Text(TrNoop("Units table:"), 13, 41, 150, 8));
    controls.push_back(Control(kTableEdit, Edit, "", 13, 50, 148, 12, kPathStyle, TrNoop("Table")));
    controls.push_back(Control(kTableButton, PushButton, TrNoop("Choose…"), 164, 49, 37, 14,
                               kButton, TrNoop("Choose the table")));
    controls.push_back(Text(TrNoop("Encoding:"), 13, 66, 42, 8));
    controls.push_back(
        Control(kEncodingLabel, Label, "", 57, 66, 53, 8, kNoWordWrap, TrNoop("Table encoding")));
    controls.push_back(Control(kUnitCountLabel, Label, "", 112, 66, 89, 8, kNoWordWrap,
                               TrNoop("Number of modules")));
    controls.push_back(Text(TrNoop("Journal (file or postgresql:// address):"), 13, 80, 188, 8));
    controls.push_back(
        Control(kJournalEdit, Edit, "", 13, 89, 148, 12, kEditStyle, TrNoop("Journal")));
    controls.push_back(Control(kJournalButton, PushButton, TrNoop("Choose…"), 164, 88, 37, 14,
                               kButton, TrNoop("Choose the journal")));
    controls.push_back(Text(TrNoop("Station name:"), 13, 107, 70, 8));
    controls.push_back(
        Control(kStationNameEdit, Edit, "", 85, 105, 116, 12, kEditStyle, TrNoop("Station name")));
    controls.push_back(Text(TrNoop("Ports and slot labels:"), 13, 123, 150, 8));
    controls.push_back(Control(kRefreshPortsButton, PushButton, TrNoop("Refresh"), 166, 120, 35, 12,
                               kButton, TrNoop("Refresh the ports")));
    // Rows start at y 134 and are 11 apart, and each is 10 high. The "Problems:" text at y 312
    // leaves room for 16 rows, the last (row 15) at y 299.
    for (std::size_t row = 0; row < kMaxPorts; ++row) {
        const int y = 134 + static_cast<int>(row) * 11;
        controls.push_back(
            Control(kPortChecks[row], CheckBox, "", 13, y, 100, 10, kTabStop | kHidden));
        // The accessible name's "%s" is filled by the `places` entry that `StationDialogTemplate`
        // gives each slot edit.
        controls.push_back(Control(kSlotEdits[row], Edit, "", 116, y, 85, 10, kEditStyle | kHidden,
                                   TrNoop("Slot label %s")));
    }
    controls.push_back(Text(TrNoop("Problems:"), 13, 312, 150, 8));
    controls.push_back(
        Control(kProblemsPane, Edit, "", 13, 321, 188, 40, kPaneStyle, TrNoop("Job problems")));
    // The two job buttons split the column's 200 width: 97 each with a 6-unit gap.
    controls.push_back(
        Control(kOpenJobButton, PushButton, TrNoop("Open job…"), 7, 372, 97, 14, kButton));
    controls.push_back(
        Control(kSaveJobButton, PushButton, TrNoop("Save job…"), 110, 372, 97, 14, kButton));
}

// The bottom row runs from x 214 to 621, the right edge of the batch frame (214 + 407). Start is
// the default push button, and it and the next four run buttons begin disabled. Close carries
// `kIdCancel`.
void AddButtons(std::vector<ControlTemplate>& controls) {
    controls.push_back(Control(kStartButton, DefaultPushButton, TrNoop("Start"), 214, 372, 42, 14,
                               kButton | kDisabled));
    controls.push_back(Control(kFinishCurrentButton, PushButton, TrNoop("Finish the current ones"),
                               260, 372, 90, 14, kButton | kDisabled));
    controls.push_back(Control(kInterruptButton, PushButton, TrNoop("Interrupt"), 354, 372, 44, 14,
                               kButton | kDisabled));
    controls.push_back(Control(kRetryFailedButton, PushButton, TrNoop("Retry failed"), 402, 372, 72,
                               14, kButton | kDisabled));
    controls.push_back(Control(kReportButton, PushButton, TrNoop("Report"), 478, 372, 44, 14,
                               kButton | kDisabled));
    // The 10-high check box sits 2 lower than the 14-high buttons so their centres line up.
    controls.push_back(Control(kSoundCheck, CheckBox, TrNoop("Sound"), 527, 374, 42, 10, kTabStop));
    controls.push_back(Control(kIdCancel, PushButton, TrNoop("Close"), 577, 372, 44, 14, kButton));
    // The status line spans the window's full inner width, from 7 to 621.
    controls.push_back(Control(kReportStatusLabel, Label, "", 7, 391, 614, 8, kNoWordWrap,
                               TrNoop("Report status")));
}

// The counts across the top: a caption and its number, which the window shows in large type.
void AddTallies(std::vector<ControlTemplate>& controls) {
    // One frame encloses both the four counts and the three times.
    controls.push_back(Control(kNoControlId, GroupBox, TrNoop("Batch"), 214, 4, 407, 44));
    const struct {
        int id;
        const char* caption;
    } kCounts[] = {{kProgrammedTally, TrNoop("Programmed")},
                   {kFailedTally, TrNoop("Failed")},
                   {kLeftTally, TrNoop("Left")},
                   {kInHandTally, TrNoop("In progress")}};
    // The counts are 75 apart (x 220, 295, 370, 445), each 70 wide. The last ends at 515, before
    // the times' captions at x 520. Each number starts as "0" in a 20-high label and uses its
    // caption as its accessible name.
    int x = 220;
    for (const auto& count : kCounts) {
        controls.push_back(Text(count.caption, x, 14, 70, 8));
        controls.push_back(
            Control(count.id, Label, "0", x, 23, 70, 20, kNoWordWrap, count.caption));
        x += 75;
    }
    const struct {
        int id;
        const char* caption;
    } kTimes[] = {{kRateLabel, TrNoop("Rate:")},
                  {kElapsedLabel, TrNoop("Working time:")},
                  {kExpectedEndLabel, TrNoop("Ends about:")}};
    // Times sit in rows 11 apart (y 14, 25, 36) and show "–" until filled.
    int y = 14;
    for (const auto& time : kTimes) {
        controls.push_back(Text(time.caption, 520, y, 46, 8));
        controls.push_back(Control(time.id, Label, "–", 568, y, 50, 8, kNoWordWrap, time.caption));
        y += 11;
    }
    controls.push_back(Text(TrNoop("Other stations:"), 214, 53, 60, 8));
    // The pane spans y 51 to 73, just above the tile grid at y 77.
    controls.push_back(Control(kOtherStationsPane, Edit, "", 276, 51, 345, 22, kPaneStyle,
                               TrNoop("Other stations")));
}

// Tile n in a grid of four by four; a window with fewer ports hides the rest.
void AddTiles(std::vector<ControlTemplate>& controls) {
    // The column step is 103 (width + gap) and the row step is 74 (72 + 5 − 3), while the frames
    // are 69 high. Tile 5 is at column 1, row 1: x 317, y 151. The fourth column ends at 621, and
    // the fourth row (y 299) ends at 368, above the buttons at 372.
    constexpr int kLeft = 214, kTop = 77, kWidth = 98, kHeight = 72, kGap = 5;
    for (std::size_t n = 0; n < kMaxPorts; ++n) {
        const int x = kLeft + static_cast<int>(n % 4) * (kWidth + kGap);
        const int y = kTop + static_cast<int>(n / 4) * (kHeight + kGap - 3);
        // The "%s" in the title is filled by the tile frame's `places` entry, giving "Slot 1" for
        // tile 0.
        controls.push_back(Control(kTileFrames[n], GroupBox, TrNoop("Slot %s"), x, y, kWidth,
                                   kHeight - 3, kHidden));
        // The inner lines are 9 apart from y + 10, then the progress bar at y + 38 and the 18-high
        // verdict at y + 48. The verdict ends at y + 66, inside the 69-high frame.
        controls.push_back(Control(kTileDevices[n], Label, "", x + 5, y + 10, kWidth - 10, 8,
                                   kHidden | kNoWordWrap));
        controls.push_back(Control(kTileUnits[n], Label, "", x + 5, y + 19, kWidth - 10, 8,
                                   kHidden | kNoWordWrap));
        controls.push_back(Control(kTilePhases[n], Label, "", x + 5, y + 28, kWidth - 10, 8,
                                   kHidden | kNoWordWrap));
        controls.push_back(
            Control(kTileProgress[n], ProgressBar, "", x + 5, y + 38, kWidth - 10, 7, kHidden));
        controls.push_back(
            Control(kTileVerdicts[n], Label, "", x + 5, y + 48, kWidth - 10, 18, kHidden));
    }
}

}  // namespace

// The station window: a job set up on the left, its run on the right. It speaks the operator's
// language, unlike the console it is started from.
const DialogTemplate& StationDialogTemplate() {
    // A lambda called at once lets the helpers append into the template's vector before it becomes
    // a const static.
    static const DialogTemplate kTemplate = [] {
        DialogTemplate dialog{
            .id = 140,
            .caption = TrNoop("TELIKON programming station"),
            .width = 628,
            .height = 404,
            .menuId = 0,
            .controls = {},
            .translated = true,
        };
        // The order of these calls is the order of the controls in the list.
        AddSetup(dialog.controls);
        AddButtons(dialog.controls);
        AddTallies(dialog.controls);
        AddTiles(dialog.controls);
        // The slots' numbers in their labels' names and their tiles' titles.
        for (std::size_t n = 0; n < kMaxPorts; ++n) {
            // Keyed by control id; both the slot edit and the tile frame get n + 1, so n = 0 gives
            // "Slot label 1" and "Slot 1".
            dialog.places[kSlotEdits[n]] = dialog.places[kTileFrames[n]] = std::to_string(n + 1);
        }
        return dialog;
    }();
    return kTemplate;
}

}  // namespace telikon
