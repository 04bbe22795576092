#pragma once

#include <QIcon>

namespace telikon::ui {

inline constexpr int kApplicationIconId = 128;

// The icon resource with this id, drawn from its vector image at the usual icon sizes; a null
// icon for an unknown id. Call on the GUI thread.
QIcon IconResource(int id);

}  // namespace telikon::ui
