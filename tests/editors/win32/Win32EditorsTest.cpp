// The native editors under the system's dialog manager, worked as a user would: they store what
// the same forms store from the same controls, report a failed check in a message box with the
// editor still open, store nothing on "Anuluj", and have what the Qt editors add.

#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <string>
#include <variant>
#include <vector>

#include "EditorCatalogue.h"
#include "EditorIds.h"
#include "GeneralSettingsForm.h"
#include "ImageLayout.h"
#include "ImageTestUtil.h"
#include "PhoneNumber.h"
#include "RunningEditor.h"
#include "SmsTextsForm.h"
#include "Win32EditorAdditions.h"
#include "Win32MessageBox.h"
#include "Win32Text.h"

namespace telikon::win32 {
namespace {

using test::RunningEditor;

// What the user does to one control.
struct SetText {
    int id;
    std::string text;  // UTF-8
};
struct Click {
    int id;  // a check box: ticks or clears it
};
struct Operator {
    int id;  // an operator button: fills in the SMSC number
};

using Step = std::variant<SetText, Click, Operator>;

// One parameter: the name becomes the test's suffix, and the steps run both on the native editor
// and on the form's control values.
struct EditorCase {
    const char* name;
    EditorKind kind;
    std::vector<Step> steps;
};

// Lets googletest print a parameter by its name.
void PrintTo(const EditorCase& c, std::ostream* out) {
    *out << c.name;
}

// The same steps on the controls' values, for the form alone.
void Apply(const Step& step, ControlValues& values) {
    if (const auto* set = std::get_if<SetText>(&step)) {
        values.texts[set->id] = set->text;
        return;
    }
    if (const auto* button = std::get_if<Operator>(&step)) {
        // The operator button's effect on the values alone: its SMSC number replaces the SMSC
        // text; value() throws when the id has no number.
        values.texts[general_id::kSmsc] =
            std::string(GeneralSettingsForm::OperatorSmscNumber(button->id).value());
        return;
    }
    const int id = std::get<Click>(step).id;
    // at() throws when Load gave this id no check, so a Click step must name a check box the form
    // knows.
    values.checks[id] = !values.checks.at(id);
}

void Apply(const Step& step, const RunningEditor& editor) {
    if (const auto* set = std::get_if<SetText>(&step)) {
        editor.SetText(set->id, WideFromUtf8(set->text));
    } else if (const auto* button = std::get_if<Operator>(&step)) {
        // BM_CLICK is sent and waited for, so the editor has filled in the SMSC number before the
        // next step.
        editor.Click(button->id);
    } else {
        editor.Click(std::get<Click>(step).id);
    }
}

// What the form itself makes of the image after the same steps.
ConfigImage StoredByTheForm(EditorKind kind, const ConfigImage& before,
                            const std::vector<Step>& steps) {
    // The form starts from the same bytes the editor was given, on its own copy.
    ConfigImage image = before;
    const std::unique_ptr<EditorForm> form = EditorDefinitionOf(kind).form();
    ControlValues values = form->Load(image);
    for (const Step& step : steps) {
        Apply(step, values);
    }
    // The steps are meant to pass the form's checks; a refusal is recorded, and the image is still
    // stored.
    EXPECT_FALSE(form->Take(values).has_value());
    form->Store(image);
    return image;
}

// Each case's steps change at least one byte of the noisy image, which the OK test checks.
const EditorCase kCases[] = {
    {"GeneralSettings",
     EditorKind::GeneralSettings,
     {SetText{general_id::kPhone1, "+48601234567"}, SetText{general_id::kPin, "1234"},
      SetText{general_id::kT1Low, "-10"}, SetText{general_id::kGsmNetwork, "26"},
      SetText{general_id::kReportPeriod, "300"}, Click{general_id::kOutputRetention},
      Click{general_id::kSmsLimitActive}, Operator{general_id::kPlay}}},
    {"InputLines",
     EditorKind::InputLines,
     {Click{input_lines_id::Box(1, 3)}, Click{input_lines_id::Box(2, 0)},
      Click{input_lines_id::Box(2, 4)}}},
    {"SmsTexts",
     EditorKind::SmsTexts,
     {SetText{sms_id::kL1On, "Temp $174 C"}, SetText{sms_id::kReport, "Stan $178 żółw"},
      SetText{sms_id::kL2Off, ""}}},
    {"Reports",
     EditorKind::Reports,
     {Click{reports_id::kClipAnyNumber}, Click{reports_id::kIgnoreInputsAtStart},
      Click{reports_id::kReportPhone2}}},
};

class Win32EditorTest : public testing::TestWithParam<EditorCase> {};

TEST_P(Win32EditorTest, OkStoresWhatTheFormStoresFromTheSameControls) {
    const EditorCase& c = GetParam();
    const ConfigImage before = telikon::test::NoisyImage();
    ConfigImage image = before;
    {
        // Scoped, so the destructor joins the editor's thread before the image is read; after OK
        // the dialog is gone, so no Cancel is posted.
        RunningEditor editor(c.kind, image);
        ASSERT_NE(editor.dialog(), nullptr) << "the editor never showed";
        for (const Step& step : c.steps) {
            Apply(step, editor);
        }
        // Posted rather than sent, because OK may open a message box that would hold up a sent
        // message.
        editor.Press(IDOK);
        ASSERT_TRUE(editor.WaitClosed()) << "OK did not close the editor";
        EXPECT_EQ(editor.result(), IDOK);
        EXPECT_EQ(editor.failure(), "");
    }
    const ConfigImage expected = StoredByTheForm(c.kind, before, c.steps);
    EXPECT_EQ(image, expected);
    // EXPECT_EQ only says the images differ; this names each differing byte with both values.
    for (std::size_t k : telikon::test::ChangedOffsets(expected, image)) {
        ADD_FAILURE() << "byte " << k << ": " << int(image[k]) << ", the form stores "
                      << int(expected[k]);
    }
    // Guards against steps that change nothing, which would make the comparison above prove
    // nothing.
    EXPECT_NE(image, before);
}

TEST_P(Win32EditorTest, CancelEscapeAndTheCloseBoxStoreNothing) {
    const EditorCase& c = GetParam();
    enum class Way { Cancel, Escape, CloseBox };
    // Each way gets a fresh editor on a fresh copy of the same noise.
    for (const Way way : {Way::Cancel, Way::Escape, Way::CloseBox}) {
        const ConfigImage before = telikon::test::NoisyImage();
        ConfigImage image = before;
        {
            RunningEditor editor(c.kind, image);
            ASSERT_NE(editor.dialog(), nullptr);
            for (const Step& step : c.steps) {
                Apply(step, editor);
            }
            switch (way) {
                case Way::Cancel:
                    editor.Press(IDCANCEL);
                    break;
                case Way::Escape:  // a key goes to the control with the focus
                    // lParam 1 is a repeat count of one.
                    PostMessageW(editor.Focus(), WM_KEYDOWN, VK_ESCAPE, 1);
                    break;
                case Way::CloseBox:
                    // WM_CLOSE is what the title bar's close box sends.
                    PostMessageW(editor.dialog(), WM_CLOSE, 0, 0);
                    break;
            }
            ASSERT_TRUE(editor.WaitClosed()) << "way " << static_cast<int>(way);
            EXPECT_EQ(editor.result(), IDCANCEL);
        }
        // The steps did change the controls, yet nothing reaches the image.
        EXPECT_EQ(image, before) << "way " << static_cast<int>(way);
    }
}

// Each test name ends in its case's name.
INSTANTIATE_TEST_SUITE_P(Editors, Win32EditorTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<EditorCase>& info) {
                             return std::string(info.param.name);
                         });

// One refused text: the control, what is typed, the expected message box text, and a text that
// then passes.
struct FailureCase {
    const char* name;
    EditorKind kind;
    int id;
    std::string text;
    std::string message;
    std::string fixed;  // a text that passes
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class Win32EditorFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(Win32EditorFailureTest, ShowsTheMessageAndKeepsTheEditorOpenOnTheFailingControl) {
    const FailureCase& c = GetParam();
    const ConfigImage before = telikon::test::NoisyImage();
    ConfigImage image = before;
    // Not scoped: the editor closes at the end through OK with the fixed text, or through the
    // destructor's Cancel when an assertion stops the test.
    RunningEditor editor(c.kind, image);
    ASSERT_NE(editor.dialog(), nullptr);
    editor.SetText(c.id, WideFromUtf8(c.text));
    editor.Press(IDOK);

    // The message box is a dialog owned by the editor's window; no caption is matched here.
    HWND box = test::WaitForDialog(editor.threadId(), editor.dialog());
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(Utf8FromWide(test::MessageOf(box)), c.message);
    EXPECT_EQ(test::TextOf(box), ProgramTitle());
    // Dismissed by posting its OK, as a user's click would.
    PostMessageW(box, WM_COMMAND, IDOK, 0);

    HWND failing = editor.Control(c.id);
    // The focus moves back only after the box closes, so this waits rather than checks once.
    EXPECT_TRUE(test::WaitUntil([&] { return editor.Focus() == failing; }))
        << "the focus is not on the failing control";
    // EM_GETSEL packs the selection start in the low word and the end in the high word; a whole
    // selection runs from 0 to the text's length.
    const auto selection = static_cast<DWORD>(editor.Send(failing, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), editor.Text(c.id).size()) << "the text is not selected whole";
    EXPECT_TRUE(editor.IsOpen());
    // Nothing is stored while the check fails, and the editor stays usable for the fixed text.
    EXPECT_EQ(image, before);

    editor.SetText(c.id, WideFromUtf8(c.fixed));
    editor.Press(IDOK);
    ASSERT_TRUE(editor.WaitClosed());
    EXPECT_EQ(editor.result(), IDOK);
}

// The SMS case types 41 characters against the 40-byte limit and exactly 40 as the fix; its
// message comes from the form, so both agree.
const FailureCase kFailures[] = {
    {"NotANumber", EditorKind::GeneralSettings, general_id::kSmsLimit, "dużo",
     "Wprowadź liczbę całkowitą.", "5"},
    {"OutOfRange", EditorKind::GeneralSettings, general_id::kGsmNetwork, "150",
     "Wprowadź liczbę całkowitą z zakresu od 0 do 99.", "99"},
    {"SmsTextTooLong", EditorKind::SmsTexts, sms_id::kL2Off, std::string(41, 'x'),
     SmsTextsForm::TooLongMessage("L2-wyłączenie"), std::string(40, 'x')},
};

INSTANTIATE_TEST_SUITE_P(Editors, Win32EditorFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(Win32GeneralSettings, OperatorButtonFillsInTheSmscOnly) {
    ConfigImage image = telikon::test::NoisyImage();
    RunningEditor editor(EditorKind::GeneralSettings, image);
    ASSERT_NE(editor.dialog(), nullptr);
    editor.SetText(general_id::kSmsc, L"123");
    editor.SetText(general_id::kSmsLimit, L"007");
    // Each operator button replaces whatever SMSC text is there with that operator's number.
    for (int id :
         {general_id::kTMobile, general_id::kOrange, general_id::kPlus, general_id::kPlay}) {
        editor.Click(id);
        EXPECT_EQ(Utf8FromWide(editor.Text(general_id::kSmsc)),
                  GeneralSettingsForm::OperatorSmscNumber(id).value());
    }
    // Other fields are left alone, not even reformatted: the leading zeros stay.
    EXPECT_EQ(editor.Text(general_id::kSmsLimit), L"007");
}

TEST(Win32GeneralSettings, TextLimitsBindTheUserButShowALongerStoredNumberWhole) {
    ConfigImage image{};
    // A 16-digit number stored in the image, longer than the 14 a user may type.
    EncodePhoneNumber("1234567890123456", image.data() + field::kPhone2);
    RunningEditor editor(EditorKind::GeneralSettings, image);
    ASSERT_NE(editor.dialog(), nullptr);
    const auto limit = [&](int id) {
        return editor.Send(editor.Control(id), EM_GETLIMITTEXT, 0, 0);
    };
    EXPECT_EQ(editor.Text(general_id::kPhone2), L"1234567890123456");
    // The limit is raised to fit the stored number, 16, so it is shown whole.
    EXPECT_EQ(limit(general_id::kPhone2), 16);
    EXPECT_EQ(limit(general_id::kPhone1), 14);
    EXPECT_EQ(limit(general_id::kSmsc), 14);
    EXPECT_EQ(limit(general_id::kPin), 4);
    // Shortened, the number is held to the limit again.
    editor.SetText(general_id::kPhone2, L"123");
    // Once the text fits within 14, the limit falls back to 14.
    EXPECT_EQ(limit(general_id::kPhone2), 14);
}

// The accessible name of a window as a screen reader asks for it; empty when the system
// answers nothing.
std::wstring AccessibleNameOf(HWND window) {
    IAccessible* object = nullptr;
    // OBJID_CLIENT asks for the control itself; on failure the name is empty.
    if (FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                          reinterpret_cast<void**>(&object)))) {
        return {};
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    std::wstring result;
    // CHILDID_SELF asks for the object's own name, not a child's.
    if (SUCCEEDED(object->get_accName(self, &name)) && name != nullptr) {
        result = name;
    }
    // SysFreeString does nothing with a null string, so this runs on every path.
    SysFreeString(name);
    object->Release();
    return result;
}

// Whether the system keeps names given by annotation; Wine's answer is E_NOTIMPL.
HRESULT AnnotationSupport() {
    // Needs COM initialised on the calling thread, which the fixture does. A 1x1 static window
    // that is never shown is named and cleared, and the result of naming it is the answer.
    IAccPropServices* services = nullptr;
    HRESULT result = CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IAccPropServices, reinterpret_cast<void**>(&services));
    // When the service cannot be created, its creation error is returned.
    if (FAILED(result)) {
        return result;
    }
    HWND probe =
        CreateWindowExW(0, L"Static", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    result = services->SetHwndPropStr(probe, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                                      PROPID_ACC_NAME, L"probe");
    services->ClearHwndProps(probe, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             &PROPID_ACC_NAME, 1);
    DestroyWindow(probe);
    services->Release();
    return result;
}

// Initialises a single-threaded COM apartment around each test, for the accessibility and
// annotation calls made on the test thread.
class Win32EditorWithCom : public testing::Test {
  protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(Win32EditorWithCom, SmsCountersShowTheStoredLengthAndTurnRedWhenTooLong) {
    ConfigImage image{};
    RunningEditor editor(EditorKind::SmsTexts, image);
    ASSERT_NE(editor.dialog(), nullptr);
    HWND counter = editor.Control(SmsLengthLabelId(sms_id::kL1On));
    ASSERT_NE(counter, nullptr);
    EXPECT_TRUE(IsWindowVisible(counter));
    // An empty field stores 0 of its 40 bytes.
    EXPECT_EQ(editor.Text(SmsLengthLabelId(sms_id::kReport)), L"0/40");

    // The counter's column lies right of the edits, inside the widened window.
    RECT client{}, place{}, edit{};
    GetClientRect(editor.dialog(), &client);
    // Window rectangles are in screen coordinates, so the counter and the edit compare directly.
    GetWindowRect(counter, &place);
    GetWindowRect(editor.Control(sms_id::kL1On), &edit);
    EXPECT_GE(place.left, edit.right);
    // Two points turn the counter's rectangle into the dialog's client coordinates, to compare
    // with the client area.
    MapWindowPoints(HWND_DESKTOP, editor.dialog(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_LE(place.right, client.right);

    // A memory DC receives the colour the dialog sets when it answers WM_CTLCOLORSTATIC for the
    // counter.
    HDC dc = CreateCompatibleDC(nullptr);
    const auto colour = [&] {
        // Reset before each ask, so a colour left from the previous ask is not read again.
        SetTextColor(dc, RGB(1, 2, 3));
        editor.Send(editor.dialog(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                    reinterpret_cast<LPARAM>(counter));
        return GetTextColor(dc);
    };
    editor.SetText(sms_id::kL1On, L"Temp $174 C");
    // Each $ code counts as one byte: 11 characters, 8 bytes.
    EXPECT_EQ(test::TextOf(counter), L"8/40");
    EXPECT_NE(colour(), RGB(255, 0, 0)) << "a text that fits has the system's colour";
    editor.SetText(sms_id::kL1On, std::wstring(41, L'x'));
    EXPECT_EQ(test::TextOf(counter), L"41/40");
    // At 41 bytes the counter turns red.
    EXPECT_EQ(colour(), RGB(255, 0, 0));
    DeleteDC(dc);
}

TEST_F(Win32EditorWithCom, SmsCodesListButtonOpensTheListOfTheVariableCodes) {
    ConfigImage image{};
    RunningEditor editor(EditorKind::SmsTexts, image);
    ASSERT_NE(editor.dialog(), nullptr);
    // Hidden and disabled in the template: its command is all that reaches the editor.
    EXPECT_FALSE(IsWindowVisible(editor.Control(sms_id::kCodesList)));
    // Posted, because the list is a modal dialog that the editor's thread runs until it closes.
    editor.Press(sms_id::kCodesList);

    // The list is a dialog owned by the editor, captioned "Dialog".
    HWND list = test::WaitForDialog(editor.threadId(), editor.dialog(), L"Dialog");
    ASSERT_NE(list, nullptr) << "the codes list never showed";
    HWND text = GetDlgItem(list, sms_codes_id::kList);
    EXPECT_EQ(Utf8FromWide(test::TextOf(text)), SmsCodesListText());
    EXPECT_TRUE(GetWindowLongW(text, GWL_STYLE) & ES_READONLY);
    PostMessageW(list, WM_COMMAND, IDOK, 0);
    // Closing the list returns to the editor, which stays open.
    EXPECT_TRUE(test::WaitUntil([&] { return !IsWindow(list); }));
    EXPECT_TRUE(editor.IsOpen());
}

// Screen readers hear the names of the controls without text and the counter's remark. Wine
// keeps no annotated names: there the test says so and stops.
TEST_F(Win32EditorWithCom, ControlsWithoutTextAndTheCountersAreNamedForScreenReaders) {
    // Probes the system once, before any editor opens.
    if (const HRESULT support = AnnotationSupport(); FAILED(support)) {
        GTEST_SKIP() << "this system keeps no annotated names (IAccPropServices::SetHwndPropStr "
                        "returned 0x"
                     << std::hex << support << "): the names are heard on Windows only";
    }
    ConfigImage image{};
    {
        // In its own scope, so this editor closes before the SMS editor opens.
        RunningEditor editor(EditorKind::InputLines, image);
        ASSERT_NE(editor.dialog(), nullptr);
        // Box(2, 4) is a check box without text, named by annotation.
        EXPECT_EQ(Utf8FromWide(AccessibleNameOf(editor.Control(input_lines_id::Box(2, 4)))),
                  "Linia L2, WYL");
    }
    RunningEditor editor(EditorKind::SmsTexts, image);
    ASSERT_NE(editor.dialog(), nullptr);
    HWND counter = editor.Control(SmsLengthLabelId(sms_id::kL1On));
    // The counter's name is the field's label followed by its count.
    EXPECT_EQ(Utf8FromWide(AccessibleNameOf(counter)), "L1 - WŁĄCZENIE, długość: 0/40");
    editor.SetText(sms_id::kL1On, std::wstring(41, L'x'));
    // Past 40 bytes the name also gains a remark.
    EXPECT_EQ(Utf8FromWide(AccessibleNameOf(counter)), "L1 - WŁĄCZENIE, długość: 41/40, za długi");
}

}  // namespace
}  // namespace telikon::win32
