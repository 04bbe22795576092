#include <windows.h>

#include <string>
#include <string_view>

#include "ProgramVersion.h"
#include "Win32ConsoleWindow.h"
#include "Win32StationWindow.h"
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
        while (i < line.size() && line[i] != L' ' && line[i] != L'\t') {
            ++i;
        }
    }
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) {
        ++i;
    }
    return std::wstring(line.substr(i));
}

constexpr std::string_view kStationOption = "--station";

// `--station JOB.tkj`: the job file, without the quotes a name with spaces comes in.
std::string JobFileOf(std::string_view arguments) {
    std::string_view job = arguments.substr(kStationOption.size());
    while (!job.empty() && (job.front() == ' ' || job.front() == '\t')) {
        job.remove_prefix(1);
    }
    if (job.size() >= 2 && job.front() == '"' && job.back() == '"') {
        job = job.substr(1, job.size() - 2);
    }
    return std::string(job);
}

// A window program gets no console of its own: the version goes where its standard output was
// sent, else to the console of the command prompt that started it.
int PrintVersion() {
    const std::string text = std::string("telikon-console ") + telikon::kProgramVersion + "\r\n";
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    bool own = false;
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
        own = out != INVALID_HANDLE_VALUE;
    }
    DWORD written = 0;
    const bool ok =
        out != nullptr && out != INVALID_HANDLE_VALUE &&
        WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
        written == text.size();
    if (own) {
        CloseHandle(out);
    }
    return ok ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const std::string arguments = telikon::win32::Utf8FromWide(ArgumentText(GetCommandLineW()));
    if (arguments == "--version") {
        return PrintVersion();
    }
    if (arguments == kStationOption || arguments.starts_with(std::string(kStationOption) + " ")) {
        return telikon::win32::RunStationWindow(instance, JobFileOf(arguments), show);
    }
    return telikon::win32::RunConsoleWindow(instance, arguments, show);
}
