#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConsoleIds.h"
#include "DialogBuilderTexts.h"
#include "OpenDialog.h"
#include "StationIds.h"
#include "TemplateList.h"
#include "Templates.h"
#include "Win32DialogBuilder.h"
#include "Win32Text.h"

namespace telikon::win32 {
namespace {

std::wstring TextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), text.size())));
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    std::wstring result = name;
    for (wchar_t& c : result) {
        c = static_cast<wchar_t>(std::towlower(c));
    }
    return result;
}

std::vector<HWND> ChildrenInOrder(HWND dialog) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        children.push_back(child);
    }
    return children;
}

// The dialog manager converts a control's position and its size each on its own, so its right
// edge is MapDialogRect(x) + MapDialogRect(width), which may differ by a pixel from
// MapDialogRect(x + width).
RECT ExpectedRect(HWND dialog, const ControlTemplate& control) {
    RECT units{control.x, control.y, control.width, control.height};
    MapDialogRect(dialog, &units);
    return {units.left, units.top, units.left + units.right, units.top + units.bottom};
}

RECT RectInDialog(HWND dialog, HWND control) {
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(HWND_DESKTOP, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::string Describe(const RECT& rect) {
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + ", " + std::to_string(rect.bottom) + ")";
}

bool Has(const ControlTemplate& control, std::uint32_t flag) {
    return (control.style & flag) != 0;
}

// What Windows documents for each kind, written out apart from the builder.
struct KindExpectation {
    const wchar_t* windowClass;
    DWORD typeMask;
    DWORD type;
};

KindExpectation ExpectedKind(const ControlTemplate& control) {
    switch (control.kind) {
        case ControlKind::PushButton:
            return {L"button", BS_TYPEMASK, BS_PUSHBUTTON};
        case ControlKind::DefaultPushButton:
            return {L"button", BS_TYPEMASK, BS_DEFPUSHBUTTON};
        case ControlKind::CheckBox:
            return {L"button", BS_TYPEMASK, BS_AUTOCHECKBOX};
        case ControlKind::RadioButton:
            return {L"button", BS_TYPEMASK, BS_AUTORADIOBUTTON};
        case ControlKind::GroupBox:
            return {L"button", BS_TYPEMASK, BS_GROUPBOX};
        case ControlKind::Edit:
            return {L"edit", ES_CENTER | ES_RIGHT,
                    Has(control, style::kAlignCenter)  ? DWORD{ES_CENTER}
                    : Has(control, style::kAlignRight) ? DWORD{ES_RIGHT}
                                                       : DWORD{ES_LEFT}};
        case ControlKind::Label:
            return {L"static", SS_TYPEMASK,
                    Has(control, style::kAlignCenter)  ? DWORD{SS_CENTER}
                    : Has(control, style::kAlignRight) ? DWORD{SS_RIGHT}
                    : Has(control, style::kNoWordWrap) ? DWORD{SS_LEFTNOWORDWRAP}
                                                       : DWORD{SS_LEFT}};
        case ControlKind::Icon:
            return {L"static", SS_TYPEMASK, SS_ICON};
        case ControlKind::BlackFrame:
            return {L"static", SS_TYPEMASK, SS_BLACKFRAME};
        case ControlKind::ProgressBar:
            return {L"msctls_progress32", PBS_SMOOTH | PBS_VERTICAL | PBS_MARQUEE, 0};
    }
    return {L"?", 0, 0};
}

// A template style bit and the window style bit it must give.
struct FlagExpectation {
    const char* name;
    std::uint32_t templateFlag;
    DWORD windowFlag;
    bool editOnly;
};

const FlagExpectation kFlags[] = {
    {"disabled", style::kDisabled, WS_DISABLED, false},
    {"tab stop", style::kTabStop, WS_TABSTOP, false},
    {"group", style::kGroup, WS_GROUP, false},
    {"vertical scroll bar", style::kVScroll, WS_VSCROLL, false},
    {"multi-line", style::kMultiLine, ES_MULTILINE, true},
    {"read-only", style::kReadOnly, ES_READONLY, true},
    {"automatic vertical scroll", style::kAutoVScroll, ES_AUTOVSCROLL, true},
    {"automatic horizontal scroll", style::kAutoHScroll, ES_AUTOHSCROLL, true},
};

void ExpectControl(HWND dialog, HWND window, const ControlTemplate& control) {
    const KindExpectation kind = ExpectedKind(control);
    EXPECT_EQ(ClassOf(window), kind.windowClass);

    const DWORD windowStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD extendedStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE));
    EXPECT_EQ(windowStyle & kind.typeMask, kind.type);
    EXPECT_TRUE(windowStyle & WS_CHILD);
    EXPECT_EQ((windowStyle & WS_VISIBLE) != 0, !Has(control, style::kHidden)) << "visible";
    for (const FlagExpectation& flag : kFlags) {
        if (flag.editOnly && control.kind != ControlKind::Edit) {
            continue;
        }
        EXPECT_EQ((windowStyle & flag.windowFlag) != 0, Has(control, flag.templateFlag))
            << flag.name;
    }
    if (control.kind == ControlKind::CheckBox) {
        EXPECT_EQ((windowStyle & BS_LEFTTEXT) != 0, Has(control, style::kLeftText));
    }
    // The dialog manager turns an edit's plain border into the sunken edge of its time.
    EXPECT_EQ((windowStyle & WS_BORDER) != 0 || (extendedStyle & WS_EX_CLIENTEDGE) != 0,
              Has(control, style::kBorder))
        << "border";

    // An icon's text names its resource and the control sizes itself to the icon.
    const RECT expected = ExpectedRect(dialog, control);
    const RECT actual = RectInDialog(dialog, window);
    if (control.kind == ControlKind::Icon) {
        EXPECT_EQ(actual.left, expected.left);
        EXPECT_EQ(actual.top, expected.top);
        return;
    }
    EXPECT_TRUE(EqualRect(&actual, &expected))
        << "at " << Describe(actual) << ", expected " << Describe(expected);
    EXPECT_EQ(Utf8FromWide(TextOf(window)), control.text);
}

class Win32DialogTest : public testing::TestWithParam<NamedTemplate> {};

TEST_P(Win32DialogTest, EveryControlKeepsItsIdClassStyleTextAndPlace) {
    // The texts as the user's language shows them: the station's are translated.
    const DialogTemplate dialogTemplate = ShownTemplate(GetParam().get());
    OpenDialog dialog(dialogTemplate);
    ASSERT_TRUE(dialog.painted()) << "the dialog was never painted";
    EXPECT_EQ(Utf8FromWide(TextOf(dialog.get())), dialogTemplate.caption);

    // The dialog manager creates the controls in template order, each below the one before.
    const std::vector<HWND> children = ChildrenInOrder(dialog.get());
    ASSERT_EQ(children.size(), dialogTemplate.controls.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const ControlTemplate& control = dialogTemplate.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(control.id) +
                     ", \"" + control.text + "\")");
        EXPECT_EQ(GetDlgCtrlID(children[i]), control.id);
        if (control.id != kNoControlId) {
            EXPECT_EQ(GetDlgItem(dialog.get(), control.id), children[i]);
        }
        ExpectControl(dialog.get(), children[i], control);
    }
}

TEST_P(Win32DialogTest, UsesTheTemplatesFont) {
    const DialogTemplate& dialogTemplate = GetParam().get();
    OpenDialog dialog(dialogTemplate);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog.get(), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW logical{};
    ASSERT_NE(GetObjectW(font, sizeof logical, &logical), 0);
    EXPECT_EQ(Utf8FromWide(logical.lfFaceName), dialogTemplate.fontFamily);
}

// The letters must show, not only be stored: a font of the wrong character set draws "ś" as
// "l" and "ł" as "|".
TEST_P(Win32DialogTest, ControlsFontHasThePolishLetters) {
    OpenDialog dialog(GetParam().get());
    HFONT font = nullptr;  // an icon has none
    for (HWND control : ChildrenInOrder(dialog.get())) {
        font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
        if (font != nullptr) {
            break;
        }
    }
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(dialog.get());
    HGDIOBJ previous = SelectObject(dc, font);
    const int charset = GetTextCharset(dc);
    SelectObject(dc, previous);
    ReleaseDC(dialog.get(), dc);
    EXPECT_EQ(charset, EASTEUROPE_CHARSET);
}

// The room a control gives its text and what the text takes there, laid out as the control lays
// it out, in the control's own font.
struct TextFit {
    SIZE room;
    SIZE needed;
};

bool ShowsText(const ControlTemplate& control) {
    return !control.text.empty() && !Has(control, style::kHidden) &&
           control.kind != ControlKind::Edit && control.kind != ControlKind::Icon &&
           control.kind != ControlKind::BlackFrame;
}

HFONT FontOf(HWND window) {
    return reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0));
}

// The rectangle a control draws its text in and how it breaks the lines, as the dialog
// manager's controls do: a static control in its whole client area, breaking lines at words
// unless told not to; a push button inside its frame (a default one inside its black line too);
// a check box or radio button beside its 13-pixel box with half a digit's width between; a group
// box's title 7 pixels in from each side. A button keeps its text on one line unless it has
// BS_MULTILINE.
struct TextRoom {
    RECT rect;
    UINT format;
};

TextRoom RoomOf(HWND window, const ControlTemplate& control) {
    TextRoom room{};
    GetClientRect(window, &room.rect);
    const DWORD windowStyle = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    if (control.kind == ControlKind::Label) {
        const DWORD type = windowStyle & SS_TYPEMASK;
        room.format = DT_EXPANDTABS | (type == SS_LEFTNOWORDWRAP ? 0 : DT_WORDBREAK);
        return room;
    }
    room.format = (windowStyle & BS_MULTILINE) != 0 ? DT_WORDBREAK : DT_SINGLELINE;
    switch (control.kind) {
        case ControlKind::DefaultPushButton:
            InflateRect(&room.rect, -3, -3);
            break;
        case ControlKind::PushButton:
            InflateRect(&room.rect, -2, -2);
            break;
        case ControlKind::CheckBox:
        case ControlKind::RadioButton: {
            HDC dc = GetDC(window);
            HGDIOBJ previous = SelectObject(dc, FontOf(window));
            INT digit = 0;
            GetCharWidth32W(dc, L'0', L'0', &digit);
            const int box = MulDiv(12, GetDeviceCaps(dc, LOGPIXELSX), 96) + 1;
            SelectObject(dc, previous);
            ReleaseDC(window, dc);
            room.rect.right -= box + digit / 2;
            break;
        }
        case ControlKind::GroupBox:
            InflateRect(&room.rect, -7, 0);
            break;
        default:
            break;
    }
    return room;
}

// A word wider than its line is broken between two letters, and "Termostat T2/P2" reads as
// "Termostat T2/" over "P2": as wide as the text is measured, so is its widest word.
TextFit MeasureText(HWND window, const ControlTemplate& control) {
    const TextRoom room = RoomOf(window, control);
    const LONG width = room.rect.right - room.rect.left;
    const std::wstring shown = TextOf(window);
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, FontOf(window));
    RECT text{0, 0, width, 0};
    DrawTextW(dc, shown.c_str(), -1, &text, room.format | DT_CALCRECT);
    if ((room.format & DT_WORDBREAK) != 0) {
        for (std::size_t start = 0; start < shown.size();) {
            const std::size_t end = std::min(shown.find_first_of(L" \r\n", start), shown.size());
            RECT word{0, 0, 0, 0};
            DrawTextW(dc, shown.c_str() + start, static_cast<int>(end - start), &word,
                      DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT);
            text.right = std::max(text.right, word.right);
            start = end + 1;
        }
    }
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return {{width, room.rect.bottom - room.rect.top}, {text.right, text.bottom}};
}

// Cut or wrapped out of sight, a text misleads: "L1 - wyłączenie" showing as "L1 -" reads as
// the line's other text.
TEST_P(Win32DialogTest, EveryTextShowsWholeInItsControlsFont) {
    const DialogTemplate& dialogTemplate = GetParam().get();
    OpenDialog dialog(dialogTemplate);
    const std::vector<HWND> children = ChildrenInOrder(dialog.get());
    ASSERT_EQ(children.size(), dialogTemplate.controls.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        const ControlTemplate& control = dialogTemplate.controls[i];
        if (!ShowsText(control)) {
            continue;
        }
        const TextFit fit = MeasureText(children[i], control);
        EXPECT_TRUE(fit.needed.cx > 0 && fit.needed.cx <= fit.room.cx &&
                    fit.needed.cy <= fit.room.cy)
            << "control " << i << " \"" << control.text << "\" needs " << fit.needed.cx << "x"
            << fit.needed.cy << " px, has " << fit.room.cx << "x" << fit.room.cy;
    }
}

// The station window's tiles and port rows are hidden in its template and its tallies and
// verdicts are shown in larger type: their longest texts, shown as the window shows them.
TEST(Win32StationDialog, RunTextsShowWholeInTheWindowsFonts) {
    namespace ids = station_ids;
    const DialogTemplate& dialogTemplate = StationDialogTemplate();
    OpenDialog dialog(dialogTemplate);
    const UniqueFont tally = LargeBoldFont(FontOf(dialog.get()), kTallyFontPercent);
    const UniqueFont verdict = LargeBoldFont(FontOf(dialog.get()), kVerdictFontPercent);
    const struct {
        int id;
        const char* text;
        HFONT font;  // null: the dialog's
    } kTexts[] = {
        {ids::kPortChecks[15], "/dev/ttyUSB15 (brak)", nullptr},
        {ids::kPortChecks[15], "COM16 (brak)", nullptr},
        {ids::kTileFrames[15], "Gniazdo 16", nullptr},
        {ids::kTileDevices[15], "/dev/ttyUSB15", nullptr},
        {ids::kTileUnits[15], "ŻÓŁW-12345", nullptr},
        {ids::kTilePhases[15], "Oczekiwanie na moduł", nullptr},
        {ids::kTileVerdicts[15], "✗ A-1207: Błąd weryfikacji 12", verdict.get()},
        {ids::kProgrammedTally, "100000", tally.get()},
        {ids::kRateLabel, "1240 szt./h", nullptr},
        {ids::kElapsedLabel, "100:02:03", nullptr},
    };
    for (const auto& shown : kTexts) {
        const auto control =
            std::find_if(dialogTemplate.controls.begin(), dialogTemplate.controls.end(),
                         [&](const ControlTemplate& c) { return c.id == shown.id; });
        ASSERT_NE(control, dialogTemplate.controls.end()) << shown.id;
        HWND window = GetDlgItem(dialog.get(), shown.id);
        if (shown.font != nullptr) {
            SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(shown.font), FALSE);
        }
        SetWindowTextW(window, WideFromUtf8(shown.text).c_str());
        const TextFit fit = MeasureText(window, *control);
        EXPECT_TRUE(fit.needed.cx > 0 && fit.needed.cx <= fit.room.cx &&
                    fit.needed.cy <= fit.room.cy)
            << "\"" << shown.text << "\" needs " << fit.needed.cx << "x" << fit.needed.cy
            << " px, has " << fit.room.cx << "x" << fit.room.cy;
    }
}

INSTANTIATE_TEST_SUITE_P(Templates, Win32DialogTest, testing::ValuesIn(kTemplates),
                         [](const testing::TestParamInfo<NamedTemplate>& info) {
                             return std::string(info.param.name);
                         });

// Polish letters written here as UTF-16, apart from the conversion the builder uses.
TEST(Win32Dialog, PolishLettersReachTheControlsAsUtf16) {
    OpenDialog console(ConsoleDialogTemplate());
    EXPECT_EQ(TextOf(GetDlgItem(console.get(), console_ids::kSendButton)), L"Wyślij do modułu");
    EXPECT_EQ(TextOf(GetDlgItem(console.get(), console_ids::kGeneralSettingsButton)),
              L"Ustawienia ogólne");
    OpenDialog settings(GeneralSettingsTemplate());
    EXPECT_EQ(TextOf(settings.get()), L"Ustawienia ogólne");
}

TEST(Win32Menu, ConsoleMenuHasEveryPopupItemAndCommand) {
    const MenuTemplate& menuTemplate = ConsoleMenuTemplate();
    OpenDialog console(ConsoleDialogTemplate());
    ASSERT_TRUE(SetMenu(console.get(), BuildMenu(menuTemplate)));
    HMENU bar = GetMenu(console.get());
    ASSERT_NE(bar, nullptr);

    auto textAt = [](HMENU menu, int position) {
        wchar_t text[256] = {};
        GetMenuStringW(menu, static_cast<UINT>(position), text, 256, MF_BYPOSITION);
        return Utf8FromWide(text);
    };
    ASSERT_EQ(GetMenuItemCount(bar), static_cast<int>(menuTemplate.popups.size()));
    for (std::size_t p = 0; p < menuTemplate.popups.size(); ++p) {
        const MenuPopupTemplate& popup = menuTemplate.popups[p];
        SCOPED_TRACE(popup.title);
        EXPECT_EQ(textAt(bar, static_cast<int>(p)), popup.title);
        HMENU menu = GetSubMenu(bar, static_cast<int>(p));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(popup.items.size()));
        for (std::size_t i = 0; i < popup.items.size(); ++i) {
            const MenuItemTemplate& item = popup.items[i];
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE | MIIM_ID;
            ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
            if (item.command == 0) {
                EXPECT_TRUE(info.fType & MFT_SEPARATOR) << "item " << i;
                continue;
            }
            EXPECT_EQ(info.wID, static_cast<UINT>(item.command));
            EXPECT_EQ(textAt(menu, static_cast<int>(i)), item.text);
        }
    }
    // Found by command, as the window procedure will see them.
    wchar_t open[256] = {};
    GetMenuStringW(bar, console_ids::kOpenCommand, open, 256, MF_BYCOMMAND);
    EXPECT_STREQ(open, L"Otwórz konfigurację z dysku");
}

// Controls without a text of their own (edits, the version label) need a name for screen
// readers; the later annotation takes it from here.
TEST(Win32DialogTemplate, ControlsWithoutTextKeepTheirAccessibleName) {
    for (const NamedTemplate& named : kTemplates) {
        const DialogTemplate dialogTemplate = ShownTemplate(named.get());
        const DialogTemplateBuffer buffer = BuildDialogTemplate(dialogTemplate);
        for (std::size_t i = 0; i < dialogTemplate.controls.size(); ++i) {
            const ControlTemplate& control = dialogTemplate.controls[i];
            if (control.accessibleName.empty()) {
                continue;
            }
            bool found = false;
            for (const AccessibleName& entry : buffer.accessibleNames) {
                if (entry.templateIndex == static_cast<int>(i)) {
                    EXPECT_EQ(entry.id, control.id);
                    EXPECT_EQ(Utf8FromWide(entry.name), control.accessibleName);
                    found = true;
                }
            }
            EXPECT_TRUE(found) << named.name << " control " << i;
        }
    }
    const DialogTemplateBuffer about = BuildDialogTemplate(AboutDialogTemplate());
    bool versionNamed = false;
    for (const AccessibleName& entry : about.accessibleNames) {
        versionNamed |= entry.id == console_ids::kVersionLabel && entry.name == L"Numer wersji";
    }
    EXPECT_TRUE(versionNamed);
}

TEST(Win32DialogTemplate, RejectsWhatATemplateCannotHold) {
    DialogTemplate wide;
    wide.width = 40000;
    EXPECT_THROW(BuildDialogTemplate(wide), std::invalid_argument);
    DialogTemplate farControl;
    ControlTemplate control;
    control.x = -40000;
    farControl.controls.push_back(control);
    EXPECT_THROW(BuildDialogTemplate(farControl), std::invalid_argument);
}

TEST(Win32Text, ConvertsBetweenUtf8AndUtf16) {
    EXPECT_EQ(WideFromUtf8("zażółć gęślą jaźń"), L"zażółć gęślą jaźń");
    EXPECT_EQ(Utf8FromWide(L"ZAŻÓŁĆ GĘŚLĄ JAŹŃ"), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
    EXPECT_EQ(WideFromUtf8(""), L"");
    // A broken sequence shows as a replacement character instead of vanishing with its text.
    EXPECT_EQ(WideFromUtf8("a\xC5"
                           "b"),
              L"a\uFFFDb");
}

}  // namespace
}  // namespace telikon::win32
