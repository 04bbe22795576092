#pragma once

#include <windows.h>

#include <string>

namespace telikon::win32 {

// Shows the console window and runs its message loop until it closes; the process's exit code.
int RunConsoleWindow(HINSTANCE instance, const std::string& argumentText, int show);

}  // namespace telikon::win32
