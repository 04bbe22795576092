#pragma once

// Builds Win32 dialogs and menus from the dialog and menu templates.
//
// A dialog template becomes an extended dialog template (DLGTEMPLATEEX) in memory, for
// CreateDialogIndirectParamW and DialogBoxIndirectParamW: the same control ids, the classes and
// styles of each kind, the texts in UTF-16, the positions in dialog units and the template's
// font. The dialog's menu is not part of it: a template names its menu by a resource id the
// program need not have, so the caller attaches BuildMenu's menu with SetMenu.

#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "DialogTemplate.h"

namespace telikon::win32 {

// The name a screen reader should give a control whose text does not say what it is (an edit,
// a check box reading only "aktywny,"); attached to the window once the dialog exists.
struct AccessibleName {
    int templateIndex = 0;  // the control's place in the template
    int id = kNoControlId;
    std::wstring name;
};

struct DialogTemplateBuffer {
    std::vector<WORD> words;  // DLGTEMPLATEEX and its items; the vector's storage is aligned
    std::vector<AccessibleName> accessibleNames;

    LPCDLGTEMPLATEW Get() const { return reinterpret_cast<LPCDLGTEMPLATEW>(words.data()); }
};

// Throws std::invalid_argument for a template Win32 cannot hold (a coordinate beyond a short,
// more than 65535 controls).
DialogTemplateBuffer BuildDialogTemplate(const DialogTemplate& dialogTemplate);

// The window class of a kind: "Button", "Edit" or "Static".
const wchar_t* ControlClassName(ControlKind kind);

// The window style of a control: the kind's class style and the template's style bits.
DWORD ControlStyle(const ControlTemplate& control);

struct FontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
};
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// Gives the controls of a dialog made from the template its font in the Central European
// character set, to be kept while the dialog lives. The dialog manager makes the font in the
// default character set, which follows the process's code page: with UTF-8 there (the
// manifest) that is the Western one, whose bitmap fonts draw "ś" as "l" and "ł" as "|". The
// dialog units stay those of the template's font. Where that face has no Central European form
// Tahoma stands in. Empty for a template without a font.
UniqueFont UseCentralEuropeanFont(HWND dialog, const DialogTemplate& dialogTemplate);

// `base` at `percent` of its height and bold, for what is read from across a bench (the
// station's tallies and verdicts). Empty when `base` is.
UniqueFont LargeBoldFont(HFONT base, int percent);
// The sizes of the station window's tallies and of its tiles' verdicts (bold).
inline constexpr int kTallyFontPercent = 200;
inline constexpr int kVerdictFontPercent = 100;  // two lines of it fill the label

// The menu bar with its popups; the caller owns it (SetMenu hands it to a window). Throws
// std::runtime_error if Windows cannot make it.
HMENU BuildMenu(const MenuTemplate& menuTemplate);

}  // namespace telikon::win32
