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

const ControlTemplate* Find(const DialogTemplate& t, int id) {
    for (const ControlTemplate& c : t.controls) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

std::vector<int> VisibleTabOrder(const DialogTemplate& t) {
    std::vector<int> order;
    for (const ControlTemplate& c : t.controls) {
        if ((c.style & style::kTabStop) && !(c.style & style::kHidden)) {
            order.push_back(c.id);
        }
    }
    return order;
}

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
    std::set<int> ids;
    for (const ControlTemplate& c : t.controls) {
        if (c.id != kNoControlId) {
            EXPECT_TRUE(ids.insert(c.id).second) << "duplicate id " << c.id;
        }
        EXPECT_LE(c.x + c.width, t.width) << c.id << " " << c.text;
        EXPECT_LE(c.y + c.height, t.height) << c.id << " " << c.text;
        const bool announced = c.kind == ControlKind::CheckBox || c.kind == ControlKind::Edit;
        if (announced && c.text.empty() && !(c.style & style::kHidden)) {
            EXPECT_FALSE(c.accessibleName.empty()) << "control " << c.id << " has no name";
        }
    }
    const ControlTemplate* ok = Find(t, kIdOk);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->kind, ControlKind::DefaultPushButton);
}

INSTANTIATE_TEST_SUITE_P(
    All, EditorTemplates,
    testing::Values(EditorTemplate{GeneralSettingsTemplate, 129, "Ustawienia ogólne", 244, 231},
                    EditorTemplate{SmsTextsTemplate, 131, "Teksty wiadomości SMS", 240, 146},
                    EditorTemplate{SmsCodesTemplate, 132, "Dialog", 185, 204},
                    EditorTemplate{ReportsTemplate, 133, "Ustawienia raportów i sterowania", 171,
                                   145},
                    EditorTemplate{InputLinesTemplate, 134, "Linie  meldunkowe", 128, 102}));

TEST(EditorTemplates, BindEveryMemberOfTheirForms) {
    ExpectBound(GeneralSettingsTemplate(), GeneralSettingsForm{}.Show());
    ExpectBound(InputLinesTemplate(), InputLinesForm{}.Show());
    ExpectBound(ReportsTemplate(), ReportsForm{}.Show());
    ExpectBound(SmsTextsTemplate(), SmsTextsForm{}.Show());
}

TEST(EditorTemplates, KeyboardOrderOfTheVisibleControls) {
    EXPECT_EQ(VisibleTabOrder(GeneralSettingsTemplate()),
              (std::vector<int>{1000, 1007, 1005, 1008, 1025, 1002, 1003, 1001, 1021,
                                1009, 1012, 1006, 1011, 1010, 1013, 1014, 1022, 1026,
                                1028, 1024, 1,    2,    1029, 1031, 1032, 1034, 1037}));
    EXPECT_EQ(VisibleTabOrder(InputLinesTemplate()),
              (std::vector<int>{1025, 1026, 1022, 1030, 1031, 1027, 1028, 1029, 1, 2, 1023, 1024}));
    EXPECT_EQ(VisibleTabOrder(SmsTextsTemplate()),
              (std::vector<int>{1015, 1014, 1017, 1016, 1018, 1, 2}));
    EXPECT_EQ(VisibleTabOrder(ReportsTemplate()),
              (std::vector<int>{1022, 1023, 1024, 1025, 1026, 1027, 1031, 1028, 1029, 1030, 1032, 1,
                                2, 1038}));
    EXPECT_EQ(VisibleTabOrder(SmsCodesTemplate()), (std::vector<int>{1, 1021}));
}

TEST(EditorTemplates, ControlsThatCarryBitsOrHaveNoFunctionStayHidden) {
    EXPECT_TRUE(Find(GeneralSettingsTemplate(), 1030)->style & style::kHidden);
    for (int id = 1032; id <= 1071; ++id) {
        EXPECT_TRUE(Find(InputLinesTemplate(), id)->style & style::kHidden) << id;
    }
    for (int id : {1019, 1021, 1022, 1023, 1024, 1025}) {
        EXPECT_TRUE(Find(SmsTextsTemplate(), id)->style & style::kHidden) << id;
    }
    const ControlTemplate* codes = Find(SmsTextsTemplate(), sms_id::kCodesList);
    EXPECT_EQ(codes->style & (style::kHidden | style::kDisabled),
              style::kHidden | style::kDisabled);
}

}  // namespace
}  // namespace telikon
