#include <windows.h>

#include <string>
#include <string_view>

#include "Win32ConsoleWindow.h"
#include "Win32Text.h"

namespace {

// The command line after the program's name, as the start-up load and the module read expect
// it: Windows hands the program one line, not a list of arguments.
std::wstring ArgumentText(std::wstring_view line) {
    std::size_t i = 0;
    if (i < line.size() && line[i] == L'"') {
        const std::size_t close = line.find(L'"', 1);
        i = close == std::wstring_view::npos ? line.size() : close + 1;
    } else {
        while (i < line.size() && line[i] != L' ' && line[i] != L'\t')
            ++i;
    }
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t'))
        ++i;
    return std::wstring(line.substr(i));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const std::string arguments = telikon::win32::Utf8FromWide(ArgumentText(GetCommandLineW()));
    return telikon::win32::RunConsoleWindow(instance, arguments, show);
}
