#pragma once

// The settings editors and the list of the variable codes as native dialogs, run modally.

#include <windows.h>

#include <memory>

#include "ConfigImage.h"
#include "EditorCatalogue.h"

namespace telikon::win32 {

class Win32EditorDialog;

// One settings editor over `image` with what it adds to the common dialog, not yet run.
std::unique_ptr<Win32EditorDialog> MakeEditor(EditorKind kind, ConfigImage& image);

// Runs one settings editor modally over `owner` (may be null); it writes its fields on OK only.
void RunEditor(EditorKind kind, ConfigImage& image, HWND owner);

// Shows the list of the variable codes that SMS texts may hold, modally. False when the system
// could not make the window. Called from a window's handler, so it throws nothing.
bool RunSmsCodesList(HWND owner);

}  // namespace telikon::win32
