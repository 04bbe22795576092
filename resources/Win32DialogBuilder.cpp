/*
 * Turns a dialog template into an in-memory extended dialog template for the Win32 dialog manager,
 * and makes the native fonts and menu bar. BuildDialogTemplate first passes the template through
 * ShownTemplate. Writer then emits the header, the optional font block and one item per control.
 * Kinds and flags map to classes and styles through ClassAtom, KindStyle and ControlStyle, and
 * accessible names are collected by template index beside the words. UseCentralEuropeanFont works
 * on an already created dialog; BuildMenu stands alone.
 */
#include "Win32DialogBuilder.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "DialogBuilderTexts.h"
#include "Win32Text.h"

namespace telikon::win32 {

namespace {

// Predefined class atoms of the dialog manager.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;

// Every native dialog is a modal popup with caption and system menu; the template adds only a font
// bit.
constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

bool Has(const ControlTemplate& control, std::uint32_t flag) {
    return (control.style & flag) != 0;
}

// Appends to a vector the caller owns. Dword writes the low half first, the order Windows reads a
// DWORD from memory.
class Writer {
  public:
    explicit Writer(std::vector<WORD>& words) : words_(words) {}

    void Word(WORD value) { words_.push_back(value); }

    void Dword(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }

    // Positions and sizes are signed 16-bit fields, so a value such as 40000 throws, naming the
    // field, instead of wrapping to a negative number.
    void Short(int value, const char* what) {
        if (value < std::numeric_limits<short>::min() ||
            value > std::numeric_limits<short>::max()) {
            throw std::invalid_argument(std::string("telikon: dialog template: ") + what + " " +
                                        std::to_string(value) + " does not fit in a short");
        }
        Word(static_cast<WORD>(static_cast<short>(value)));
    }

    // One word per wchar_t, which on Windows is a UTF-16 code unit, then the terminating zero.
    void String(const std::wstring& text) {
        for (wchar_t c : text) {
            Word(static_cast<WORD>(c));
        }
        Word(0);
    }

    // 0xFFFF in place of a string marks the next word as a number: a class atom or a resource id.
    void Ordinal(WORD value) {
        Word(0xFFFF);
        Word(value);
    }

    // Every item of an extended template starts on a DWORD boundary.
    void AlignToDword() {
        // words_ counts 2-byte words, so an odd count means the next item would start 2 bytes past
        // a DWORD boundary.
        if (words_.size() % 2 != 0) {
            Word(0);
        }
    }

  private:
    std::vector<WORD>& words_;
};

// Edit gets the edit class and the three static kinds get the static class; every other kind falls
// to the button class. ProgressBar also lands there, but its callers handle it before asking for
// the atom.
WORD ClassAtom(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return kEditAtom;
        case ControlKind::Label:
        case ControlKind::Icon:
        case ControlKind::BlackFrame:
            return kStaticAtom;
        default:
            return kButtonAtom;
    }
}

// A button draws its text on one line, a line break as a box, unless it is told otherwise.
DWORD ButtonLines(const ControlTemplate& control) {
    return control.text.find('\n') != std::string::npos ? BS_MULTILINE : 0;
}

// Turns the kind and its own template flags into the class's style bits; flags that do not belong
// to a kind are ignored here.
DWORD KindStyle(const ControlTemplate& control) {
    switch (control.kind) {
        case ControlKind::PushButton:
            return BS_PUSHBUTTON | ButtonLines(control);
        case ControlKind::DefaultPushButton:
            return BS_DEFPUSHBUTTON | ButtonLines(control);
        case ControlKind::CheckBox:
            return BS_AUTOCHECKBOX | (Has(control, style::kLeftText) ? BS_LEFTTEXT : 0) |
                   ButtonLines(control);
        case ControlKind::RadioButton:
            return BS_AUTORADIOBUTTON | ButtonLines(control);
        case ControlKind::GroupBox:
            return BS_GROUPBOX;
        case ControlKind::Edit: {
            DWORD edit = ES_LEFT;
            // Center wins over right when both are set; left is the default.
            if (Has(control, style::kAlignCenter)) {
                edit = ES_CENTER;
            } else if (Has(control, style::kAlignRight)) {
                edit = ES_RIGHT;
            }
            if (Has(control, style::kMultiLine)) {
                edit |= ES_MULTILINE;
            }
            if (Has(control, style::kReadOnly)) {
                edit |= ES_READONLY;
            }
            if (Has(control, style::kAutoVScroll)) {
                edit |= ES_AUTOVSCROLL;
            }
            if (Has(control, style::kAutoHScroll)) {
                edit |= ES_AUTOHSCROLL;
            }
            if (Has(control, style::kPassword)) {
                edit |= ES_PASSWORD;
            }
            return edit;
        }
        case ControlKind::Label:
            if (Has(control, style::kAlignCenter)) {
                return SS_CENTER;
            }
            if (Has(control, style::kAlignRight)) {
                return SS_RIGHT;
            }
            return Has(control, style::kNoWordWrap) ? SS_LEFTNOWORDWRAP : SS_LEFT;
        case ControlKind::Icon:
            return SS_ICON;
        case ControlKind::BlackFrame:
            return SS_BLACKFRAME;
        case ControlKind::ProgressBar:
            return 0;
    }
    return 0;
}

// A static icon names its icon resource; a number is written as an ordinal, as a resource
// compiler does, so LoadIcon finds resource 128 rather than one named "128".
bool IconOrdinal(const ControlTemplate& control, WORD& ordinal) {
    if (control.kind != ControlKind::Icon || control.text.empty()) {
        return false;
    }
    const std::string_view text = control.text;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Text that is not a whole decimal number fitting a WORD, such as "12a" or "70000", stays a
    // string name.
    if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
        return false;
    }
    ordinal = static_cast<WORD>(value);
    return true;
}

// These two faces select DS_SHELLFONT; any other face selects DS_SETFONT.
bool IsShellFont(const std::string& family) {
    return family == "MS Shell Dlg" || family == "MS Shell Dlg 2";
}

// Lays out one item: help id, extended style, style, position and size, the id as a DWORD
// (kNoControlId becomes 0xFFFFFFFF), then class, title and a zero creation-data size.
void WriteControl(Writer& out, const ControlTemplate& control) {
    out.AlignToDword();
    out.Dword(0);  // help id
    out.Dword(0);  // extended style
    out.Dword(ControlStyle(control));
    out.Short(control.x, "x");
    out.Short(control.y, "y");
    out.Short(control.width, "width");
    out.Short(control.height, "height");
    out.Dword(static_cast<DWORD>(control.id));
    if (control.kind == ControlKind::ProgressBar) {
        out.String(ControlClassName(control.kind));  // a common control: no atom
    } else {
        out.Ordinal(ClassAtom(control.kind));
    }
    WORD ordinal = 0;
    if (IconOrdinal(control, ordinal)) {
        out.Ordinal(ordinal);
    } else {
        out.String(WideFromUtf8(control.text));
    }
    out.Word(0);  // no creation data
}

}  // namespace

const wchar_t* ControlClassName(ControlKind kind) {
    if (kind == ControlKind::ProgressBar) {
        return L"msctls_progress32";
    }
    switch (ClassAtom(kind)) {
        case kEditAtom:
            return L"Edit";
        case kStaticAtom:
            return L"Static";
        default:
            return L"Button";
    }
}

// A control is a visible child unless kHidden is set; for example a tab-stop check box with
// kLeftText gets WS_CHILD, WS_VISIBLE, WS_TABSTOP, BS_AUTOCHECKBOX and BS_LEFTTEXT.
DWORD ControlStyle(const ControlTemplate& control) {
    DWORD result = WS_CHILD | KindStyle(control);
    if (!Has(control, style::kHidden)) {
        result |= WS_VISIBLE;
    }
    if (Has(control, style::kDisabled)) {
        result |= WS_DISABLED;
    }
    if (Has(control, style::kTabStop)) {
        result |= WS_TABSTOP;
    }
    if (Has(control, style::kGroup)) {
        result |= WS_GROUP;
    }
    if (Has(control, style::kBorder)) {
        result |= WS_BORDER;
    }
    if (Has(control, style::kVScroll)) {
        result |= WS_VSCROLL;
    }
    return result;
}

DialogTemplateBuffer BuildDialogTemplate(const DialogTemplate& written) {
    const DialogTemplate dialogTemplate = ShownTemplate(written);
    // The control count has only one WORD in the header.
    if (dialogTemplate.controls.size() > 0xFFFF) {
        throw std::invalid_argument("telikon: dialog template: more than 65535 controls");
    }
    // An empty family or a size of 0 or less drops both the font style bit and the font block, so
    // the two always agree.
    const bool hasFont = !dialogTemplate.fontFamily.empty() && dialogTemplate.fontPointSize > 0;
    DWORD dialogStyle = kDialogStyle;
    if (hasFont) {
        dialogStyle |= IsShellFont(dialogTemplate.fontFamily) ? DS_SHELLFONT : DS_SETFONT;
    }

    DialogTemplateBuffer result;
    Writer out(result.words);
    out.Word(1);       // version
    out.Word(0xFFFF);  // extended template
    out.Dword(0);      // help id
    out.Dword(0);      // extended style
    out.Dword(dialogStyle);
    out.Word(static_cast<WORD>(dialogTemplate.controls.size()));
    out.Short(0, "x");
    out.Short(0, "y");
    out.Short(dialogTemplate.width, "width");
    out.Short(dialogTemplate.height, "height");
    out.Word(0);  // no menu resource (see the header)
    out.Word(0);  // the dialog class
    out.String(WideFromUtf8(dialogTemplate.caption));
    if (hasFont) {
        if (dialogTemplate.fontPointSize > 0xFFFF) {
            throw std::invalid_argument("telikon: dialog template: font size too large");
        }
        out.Word(static_cast<WORD>(dialogTemplate.fontPointSize));
        out.Word(FW_NORMAL);
        out.Word(static_cast<WORD>(DEFAULT_CHARSET << 8));  // not italic; the locale's charset
        out.String(WideFromUtf8(dialogTemplate.fontFamily));
    }

    // index counts every control, named or not, so it matches the child position that
    // AccessibleNames looks up with ChildAt.
    int index = 0;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        WriteControl(out, control);
        if (!control.accessibleName.empty()) {
            result.accessibleNames.push_back(
                {index, control.id, WideFromUtf8(control.accessibleName)});
        }
        ++index;
    }
    return result;
}

namespace {

// The face GDI actually chose, which differs from the requested name when the system substituted
// another.
std::wstring RealizedFace(HWND window, HFONT font) {
    HDC dc = GetDC(window);
    HGDIOBJ previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    ReleaseDC(window, dc);
    return face;
}

}  // namespace

// Scales the base height by percent, e.g. -12 at 150 becomes -18, and clears the width so the face
// keeps its proportions. Returns an empty font when base is null or unreadable.
UniqueFont LargeBoldFont(HFONT base, int percent) {
    LOGFONTW font{};
    if (base == nullptr || GetObjectW(base, sizeof font, &font) == 0) {
        return {};
    }
    font.lfHeight = MulDiv(font.lfHeight, percent, 100);
    font.lfWidth = 0;
    font.lfWeight = FW_BOLD;
    return UniqueFont(CreateFontIndirectW(&font));
}

UniqueFont UseCentralEuropeanFont(HWND dialog, const DialogTemplate& dialogTemplate) {
    if (dialogTemplate.fontFamily.empty() || dialogTemplate.fontPointSize <= 0) {
        return {};
    }
    LOGFONTW logical{};
    HDC dc = GetDC(dialog);
    // A negative height asks for the character height in pixels: 8 points at 96 dpi gives
    // -MulDiv(8, 96, 72) = -11.
    logical.lfHeight = -MulDiv(dialogTemplate.fontPointSize, GetDeviceCaps(dc, LOGPIXELSY), 72);
    ReleaseDC(dialog, dc);
    logical.lfWeight = FW_NORMAL;
    logical.lfCharSet = EASTEUROPE_CHARSET;
    logical.lfQuality = PROOF_QUALITY;
    const std::wstring face = WideFromUtf8(dialogTemplate.fontFamily);
    // logical is zero-filled and at most LF_FACESIZE-1 characters are copied, so the name stays
    // terminated.
    face.copy(logical.lfFaceName, LF_FACESIZE - 1);
    UniqueFont font(CreateFontIndirectW(&logical));
    if (!font) {
        return {};
    }
    if (RealizedFace(dialog, font.get()) != face) {
        // The template's face has no Central European form here (Wine's bitmap fonts): the
        // face that succeeded it in Windows' dialogs has the letters, a shade wider.
        const std::wstring shell = L"Tahoma";
        // The terminator is written explicitly because a longer template face leaves characters
        // past Tahoma's six.
        logical.lfFaceName[shell.copy(logical.lfFaceName, LF_FACESIZE - 1)] = L'\0';
        if (UniqueFont shellFont{CreateFontIndirectW(&logical)};
            shellFont && RealizedFace(dialog, shellFont.get()) == shell) {
            font = std::move(shellFont);
        }
    }
    // Not the dialog itself: the dialog manager deletes the font it holds when the dialog goes.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM handle) -> BOOL {
            // FALSE leaves repainting to the InvalidateRect after the loop.
            SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(handle), FALSE);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(font.get()));
    InvalidateRect(dialog, nullptr, TRUE);
    // The caller owns this font and must keep it alive while the children use it.
    return font;
}

// Builds the bar popup by popup. A failed call destroys what was built and throws, so the caller
// gets either a whole bar or an exception.
HMENU BuildMenu(const MenuTemplate& menuTemplate) {
    HMENU bar = CreateMenu();
    if (bar == nullptr) {
        throw std::runtime_error("telikon: cannot create menu " + std::to_string(menuTemplate.id));
    }
    for (const MenuPopupTemplate& popup : menuTemplate.popups) {
        HMENU menu = CreatePopupMenu();
        bool built = menu != nullptr;
        for (const MenuItemTemplate& item : popup.items) {
            if (!built) {
                break;
            }
            // Command 0 becomes a separator; any other becomes a string item whose id is the
            // command number.
            built = item.command == 0
                        ? AppendMenuW(menu, MF_SEPARATOR, 0, nullptr)
                        : AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(item.command),
                                      WideFromUtf8(item.text).c_str());
        }
        // Once appended the popup belongs to the bar and goes with it.
        if (built) {
            built = AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(menu),
                                WideFromUtf8(popup.title).c_str());
        }
        if (!built) {
            // A popup that was never appended is not yet owned by the bar, so it is destroyed on
            // its own first.
            if (menu != nullptr) {
                DestroyMenu(menu);
            }
            DestroyMenu(bar);
            throw std::runtime_error("telikon: cannot build menu " +
                                     std::to_string(menuTemplate.id) + " (error " +
                                     std::to_string(GetLastError()) + ")");
        }
    }
    return bar;
}

}  // namespace telikon::win32
