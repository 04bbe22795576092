#pragma once

// Dialog templates as data: every control's id, kind, text, style, position and size in dialog
// units. The Qt builder turns a template into widgets; nothing here knows Qt.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace telikon {

inline constexpr int kNoControlId = -1;  // labels, frames and group boxes without an id
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

enum class ControlKind {
    PushButton,
    DefaultPushButton,
    Edit,         // single line unless Style::kMultiLine
    CheckBox,     // two-state, ticks itself when clicked
    RadioButton,  // automatic; Style::kGroup starts a group
    GroupBox,
    Label,  // static text; "\n" breaks the line
    Icon,   // static icon; text names the icon resource ("128")
    BlackFrame,
    ProgressBar,  // 0..100, filled by the program
};

namespace style {
inline constexpr std::uint32_t kHidden = 1u << 0;
inline constexpr std::uint32_t kDisabled = 1u << 1;
inline constexpr std::uint32_t kTabStop = 1u << 2;
inline constexpr std::uint32_t kGroup = 1u << 3;
inline constexpr std::uint32_t kBorder = 1u << 4;
inline constexpr std::uint32_t kMultiLine = 1u << 5;
inline constexpr std::uint32_t kReadOnly = 1u << 6;
inline constexpr std::uint32_t kVScroll = 1u << 7;
inline constexpr std::uint32_t kAutoVScroll = 1u << 8;
inline constexpr std::uint32_t kAutoHScroll = 1u << 9;
inline constexpr std::uint32_t kAlignRight = 1u << 10;
inline constexpr std::uint32_t kAlignCenter = 1u << 11;
inline constexpr std::uint32_t kNoWordWrap = 1u << 12;
inline constexpr std::uint32_t kLeftText = 1u << 13;  // check box: its text left of the box
inline constexpr std::uint32_t kPassword = 1u << 14;  // single-line edit: no character shown
}  // namespace style

struct ControlTemplate {
    int id = kNoControlId;
    ControlKind kind = ControlKind::Label;
    std::string text;                         // UTF-8
    int x = 0, y = 0, width = 0, height = 0;  // dialog units
    std::uint32_t style = 0;
    std::string accessibleName;  // for controls without text; empty means "use the text"
};

struct DialogTemplate {
    int id = 0;
    std::string caption;        // UTF-8
    int width = 0, height = 0;  // dialog units
    std::string fontFamily = "MS Sans Serif";
    int fontPointSize = 8;
    int menuId = 0;                         // 0: no menu
    std::vector<ControlTemplate> controls;  // template order, which is also the tab order
    // Written in English and shown in the user's language (ShownTemplate); otherwise shown as
    // written.
    bool translated = false;
    // In a translated template, by control id: what fills the "%s" of the control's text and
    // accessible name (a slot's number) once they are in the user's language.
    std::map<int, std::string> places = {};
};

}  // namespace telikon

namespace telikon {

// A menu resource: a bar of popups, each with its command items. Command 0 is a separator.
struct MenuItemTemplate {
    int command = 0;
    std::string text;  // UTF-8, "&" marks the mnemonic
};

struct MenuPopupTemplate {
    std::string title;  // UTF-8, "&" marks the mnemonic
    std::vector<MenuItemTemplate> items;
};

struct MenuTemplate {
    int id = 0;
    std::vector<MenuPopupTemplate> popups;
};

}  // namespace telikon
