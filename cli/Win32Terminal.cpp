// The console on Windows; PosixTerminal.cpp is its POSIX twin.

#include <windows.h>

#include "Terminal.h"

namespace telikon::cli {

namespace {

// Not in every MinGW's headers; Windows 10 and Wine know it.
constexpr DWORD kVirtualTerminalProcessing = 0x0004;

HANDLE HandleOf(StandardStream stream) {
    return GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

}  // namespace

bool IsTerminal(StandardStream stream) {
    DWORD mode = 0;
    if (!GetConsoleMode(HandleOf(stream), &mode)) {
        return false;  // a file or a pipe
    }
    // A console that takes no escape sequences would print the bar's erasing as text.
    return stream == StandardStream::Output || (mode & kVirtualTerminalProcessing) != 0;
}

void PrepareConsole() {
    // The tool writes UTF-8; a console left in the OEM code page would show "ą" as two signs.
    SetConsoleOutputCP(CP_UTF8);
    const HANDLE error = HandleOf(StandardStream::Error);
    DWORD mode = 0;
    if (GetConsoleMode(error, &mode)) {
        SetConsoleMode(error, mode | kVirtualTerminalProcessing);
    }
}

}  // namespace telikon::cli
