#pragma once

#include <windows.h>

#include <string>

namespace telikon::win32 {

// Saves the window as it is on the screen, frame and menu included, as a 24-bit BMP: what the
// user sees, whichever process owns the window. False when it could not be saved.
bool SaveWindowPicture(HWND window, const std::string& path);

}  // namespace telikon::win32
