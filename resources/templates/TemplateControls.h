#pragma once

// Shorthands for entering the controls of a dialog template.

#include <cstdint>
#include <string>
#include <utility>

#include "DialogTemplate.h"

namespace telikon::templates {

// One control; the style and the accessible name may be left out.
inline ControlTemplate Control(int id, ControlKind kind, std::string text, int x, int y, int width,
                               int height, std::uint32_t style = 0,
                               std::string accessibleName = {}) {
    return {id, kind, std::move(text), x, y, width, height, style, std::move(accessibleName)};
}

// A static text without an id.
inline ControlTemplate Text(std::string text, int x, int y, int width, int height,
                            std::uint32_t style = 0) {
    return Control(kNoControlId, ControlKind::Label, std::move(text), x, y, width, height, style);
}

// The style every single-line edit of the editors has.
inline constexpr std::uint32_t kEditStyle = style::kBorder | style::kAutoHScroll | style::kTabStop;

}  // namespace telikon::templates
