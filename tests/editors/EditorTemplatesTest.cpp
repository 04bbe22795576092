// The editors' templates against the forms that bind them: every bound control exists with the
// right kind, the keyboard reaches the visible controls in the designed order, and nothing that
// a screen reader announces is nameless.

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "GeneralSettingsForm.h"
#include "InputLinesForm.h"
#include "ReportsForm.h"
#include "SmsTextsForm.h"
#include "Templates.h"

namespace telikon {
namespace {

// Linear scan that returns the first control with a matching id, or nullptr when none has it.
// AreWellFormed requires ids other than kNoControlId to be unique, so the first match is the only
// one.
const ControlTemplate* Find(const DialogTemplate& t, int id) {
    for (const ControlTemplate& c : t.controls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

// Keyboard order is the order of the controls vector. A control joins it when it has kTabStop and
// lacks kHidden; kDisabled is not tested, so a disabled tab stop still counts.
std::vector<int> VisibleTabOrder(const DialogTemplate& t) {
    std::vector<int> order;
    for (const ControlTemplate& c : t.controls) {
        if ((c.style & style::kTabStop) && !(c.style & style::kHidden)) {
            order.push_back(c.id);
        }
    }
    return order;
}

// Each value a form shows must map onto a control of the matching kind: text values need an Edit
// and check values need a CheckBox. A missing control ends this helper through ASSERT_NE and skips
// the remaining ids; each message names the template and the control.
void ExpectBound(const DialogTemplate& t, const ControlValues& values) {
    for (const auto& [id, text] : values.texts) {
        const ControlTemplate* c = Find(t, id);
        ASSERT_NE(c, nullptr) << t.id << ": " << id;
        EXPECT_EQ(c->kind, ControlKind::Edit) << t.id << ": " << id;
    }
    for (const auto& [id, ticked] : values.checks) {
        const ControlTemplate* c = Find(t, id);
        ASSERT_NE(c, nullptr) << t.id << ": " << id;
        EXPECT_EQ(c->kind, ControlKind::CheckBox) << t.id << ": " << id;
    }
}

// One expected dialog per parameter: get returns the template by reference, and every other field
// must match it exactly.
struct EditorTemplate {
    const DialogTemplate& (*get)();
    int id;
    const char* caption;
    int width, height;
};

class EditorTemplates : public testing::TestWithParam<EditorTemplate> {};

TEST_P(EditorTemplates, AreWellFormed) {
    const EditorTemplate& e = GetParam();
    const DialogTemplate& t = e.get();
    EXPECT_EQ(t.id, e.id);
    EXPECT_EQ(t.caption, e.caption);
    EXPECT_EQ(t.width, e.width);
    EXPECT_EQ(t.height, e.height);
    // Ids seen so far. insert reports false on a repeat, which flags the duplicate; controls with
    // kNoControlId may share that id.
    std::set<int> ids;
    for (const ControlTemplate& c : t.controls) {
        if (c.id != kNoControlId) {
            EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
        }
        // Each control must fit inside the dialog: in a dialog 128 wide, a control at x 100 may be
        // at most 28 wide.
        EXPECT_LE(c.x + c.width, t.width) << c.id << " " << c.text;
        EXPECT_LE(c.y + c.height, t.height) << c.id << " " << c.text;
        // A visible checkbox or edit with no text of its own would be announced without a label,
        // so it needs an accessible name. Hidden controls and other kinds are not checked.
        const bool announced = c.kind == ControlKind::CheckBox || c.kind == ControlKind::Edit;
        if (announced && c.text.empty() && !(c.style & style::kHidden)) {
            EXPECT_FALSE(c.accessibleName.empty()) << "control " << c.id << " has no name";
        }
    }
    const ControlTemplate* ok = Find(t, kIdOk);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->kind, ControlKind::DefaultPushButton);
}

// Captions are compared as exact strings, so the double space in the input lines caption must
// stay.
INSTANTIATE_TEST_SUITE_P(
    All, EditorTemplates,
    testing::Values(EditorTemplate{GeneralSettingsTemplate, 129, "Ustawienia ogólne", 244, 231},
                    EditorTemplate{SmsTextsTemplate, 131, "Teksty wiadomości SMS", 240, 146},
                    EditorTemplate{SmsCodesTemplate, 132, "Dialog", 185, 204},
                    EditorTemplate{ReportsTemplate, 133, "Ustawienia raportów i sterowania", 171,
                                   145},
                    EditorTemplate{InputLinesTemplate, 134, "Linie  meldunkowe", 128, 102}));

// A default-constructed form's Show output lists every id the form binds, and each id must exist
// in its template with the matching kind.
TEST(EditorTemplates, BindEveryMemberOfTheirForms) {
    ExpectBound(GeneralSettingsTemplate(), GeneralSettingsForm{}.Show());
    ExpectBound(InputLinesTemplate(), InputLinesForm{}.Show());
    ExpectBound(ReportsTemplate(), ReportsForm{}.Show());
    ExpectBound(SmsTextsTemplate(), SmsTextsForm{}.Show());
}

// The expected lists follow the controls vector, not the screen. OK and Cancel come before
// controls that sit later in the vector, such as the last five general checkboxes or Box(1, 1) and
// Box(1, 2).
TEST(EditorTemplates, KeyboardOrderOfTheVisibleControls) {
    {
        using namespace general_id;
        EXPECT_EQ(VisibleTabOrder(GeneralSettingsTemplate()),
                  (std::vector<int>{kSmsc,
                                    kTMobile,
                                    kOrange,
                                    kPlus,
                                    kPlay,
                                    kPhone1,
                                    kPhone2,
                                    kPhone3,
                                    kPin,
                                    kPeriodicReportActive,
                                    kReportPeriod,
                                    kSmsLimitActive,
                                    kSmsLimit,
                                    kThermostatT1Active,
                                    kT1Low,
                                    kT1High,
                                    kThermostatT2Active,
                                    kT2Low,
                                    kT2High,
                                    kOutputRetention,
                                    kIdOk,
                                    kIdCancel,
                                    kP1BlockedByL1,
                                    kP1PulseAfterClip,
                                    kReportT1Crossings,
                                    kReportT2Crossings,
                                    kGsmNetwork}));
    }
    {
        using input_lines_id::Box;
        EXPECT_EQ(
            VisibleTabOrder(InputLinesTemplate()),
            (std::vector<int>{Box(1, 3), Box(1, 4), Box(1, 0), Box(2, 3), Box(2, 4), Box(2, 0),
                              Box(2, 1), Box(2, 2), kIdOk, kIdCancel, Box(1, 1), Box(1, 2)}));
    }
    {
        using namespace sms_id;
        EXPECT_EQ(VisibleTabOrder(SmsTextsTemplate()),
                  (std::vector<int>{kL1On, kL1Off, kL2On, kL2Off, kReport, kIdOk, kIdCancel}));
    }
    {
        using namespace reports_id;
        EXPECT_EQ(VisibleTabOrder(ReportsTemplate()),
                  (std::vector<int>{kReportPhone1, kReportPhone2, kReportPhone3, kClipPhone1,
                                    kClipPhone2, kClipPhone3, kClipAnyNumber, kControlPhone1,
                                    kControlPhone2, kControlPhone3, kControlAnyNumber, kIdOk,
                                    kIdCancel, kIgnoreInputsAtStart}));
    }
    EXPECT_EQ(VisibleTabOrder(SmsCodesTemplate()), (std::vector<int>{kIdOk, sms_codes_id::kList}));
}

// Hidden state is checked directly, apart from tab order. Each Find result is dereferenced, so
// every id listed here must exist.
TEST(EditorTemplates, ControlsThatCarryBitsOrHaveNoFunctionStayHidden) {
    EXPECT_TRUE(Find(GeneralSettingsTemplate(), general_id::kCarriedThrough)->style &
                style::kHidden);
    for (int line = 3; line <= input_lines_id::kLines; ++line) {
        for (int column = 0; column < input_lines_id::kColumns; ++column) {
            const int id = input_lines_id::Box(line, column);
            EXPECT_TRUE(Find(InputLinesTemplate(), id)->style & style::kHidden) << id;
        }
    }
    for (int id : {sms_id::kHiddenLine6, sms_id::kHiddenLine7, sms_id::kHiddenLine8,
                   sms_id::kHiddenLine9, sms_id::kHiddenLine10, sms_id::kHiddenReport}) {
        EXPECT_TRUE(Find(SmsTextsTemplate(), id)->style & style::kHidden) << id;
    }
    const ControlTemplate* codes = Find(SmsTextsTemplate(), sms_id::kCodesList);
    // Masking with both bits and comparing against both requires the codes list to be hidden and
    // disabled at once, not just one of the two.
    EXPECT_EQ(codes->style & (style::kHidden | style::kDisabled),
              style::kHidden | style::kDisabled);
}

}  // namespace
}  // namespace telikon
