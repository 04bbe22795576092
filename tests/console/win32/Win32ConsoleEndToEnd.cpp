// Starts telikon-console.exe as a user would and works it from outside through window messages,
// against module emulators: the start-up log with and without a file, the port radios and menu
// items with their tooltips, version, read (with and without "/eeprom") and send with their
// exact logs, a file saved and opened under a Polish name through the system's file dialogs (and
// its printed sheet, suggested beside it, written and handed to the browser), a file that fails
// its checksum and a module that fails verification with their message boxes, the about box from
// the menu and the system menu, a window that answers during a send, and the four settings
// editors: what each sets reaches the module, and a value out of range is refused.
//
//   test_win32_console_end_to_end.exe <telikon-console.exe> <work folder> [<picture folder>]
//
// TELIKON_COM1 names a sound emulator, TELIKON_COM2 one whose memory is not all zero and that
// does not store the byte written to address 10. One line per scenario; the figures last. With
// a picture folder it also saves the windows it meets as .bmp files there.

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ConfigFile.h"
#include "ConsoleDriver.h"
#include "ConsoleIds.h"
#include "EditorIds.h"
#include "FieldCatalogue.h"
#include "ImageLayout.h"
#include "PortAssignments.h"
#include "PortDiscovery.h"
#include "PortName.h"
#include "PortTexts.h"
#include "Win32Text.h"

namespace {

using namespace telikon;
using namespace telikon::win32::driver;
using telikon::win32::Utf8FromWide;
using telikon::win32::WideFromUtf8;
namespace ids = console_ids;
namespace fs = std::filesystem;

// Used to wait for a whole module operation, and for the message box of a failing send, which
// comes only after its retries.
constexpr DWORD kOperationMs = 90000;  // a module operation at 1200 baud, with retries

// A name with Polish letters and a space, so saving, opening and the sheet's suggested name all go
// through a non-ASCII path.
const std::wstring kFileName = L"Łódź żółć.tkn";
// The caption that DismissMessageBox requires every message box to carry.
const std::wstring kProgramTitle = L"telikon-console";

// The two lines each operation logs first, with CRLF line ends; for port 2 they begin "Otwarcie
// portu COM2".
std::wstring Opening(int port) {
    return L"Otwarcie portu COM" + std::to_wstring(port) + L"\r\nNawiązywanie połączenia...\r\n";
}
// Each expected log is the whole pane for a COM1 operation, opening lines included, because
// RunOperation compares the entire pane.
const std::wstring kVersionLog = Opening(1) + L"Wersja modułu : TELIKv1.00\r\n";
const std::wstring kReadLog = Opening(1) +
                              L"Odczyt bloku 1...\r\nOdczyt bloku 2...\r\nOdczyt bloku 3...\r\n"
                              L"Odczyt konfiguracji zakończony.\r\n";
const std::wstring kSendLog =
    Opening(1) +
    L"Zapis bloku 1...\r\nWeryfikacja ...OK.\r\nZapis bloku 2...\r\nWeryfikacja ...OK.\r\n"
    L"Zapis bloku 3...\r\nWeryfikacja ...OK.\r\nŁadowanie konfiguracji zakończone.\r\n"
    L"Restart modułu z nową konfiguracją...OK.\r\n";

// Renders text as quoted UTF-8 with CR and LF written as \r and \n, so a multi-line pane fits on
// one result line. UTF-8 bytes of non-ASCII letters never equal those two, so they pass through
// unchanged.
std::string Quoted(const std::wstring& text) {
    std::string out = "\"";
    for (char c : Utf8FromWide(text)) {
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// What the whole run measured, printed last.
struct Figures {
    // firstPaintMs and workingSetMiB come from the session's start step, and the other three from
    // its send step. Each stays 0 when that step failed before setting it, and wmain prints them
    // all the same.
    double firstPaintMs = 0;
    double workingSetMiB = 0;
    double sendSeconds = 0;
    double sendCpuSeconds = 0;
    double longestAnswerMs = 0;
};

// Shared by all scenario groups: it counts failures, collects the figures, and makes folders and
// pictures under the paths given on the command line.
class Run {
  public:
    Run(std::wstring program, fs::path work, fs::path pictures)
        : program_(std::move(program)), work_(std::move(work)), pictures_(std::move(pictures)) {}

    // Raised by Scenario and by wmain's last catch; any non-zero count makes the exit status 1.
    int failures = 0;
    Figures figures;

    // Runs one scenario and prints its line: what it showed, or why it failed.
    void Scenario(const char* name, const std::function<std::string()>& body) {
        // Any std::exception from the body, a Failure from Require or a filesystem error, fails
        // only this scenario, and the following ones still run.
        try {
            const std::string detail = body();
            std::printf("ok      %s%s%s\n", name, detail.empty() ? "" : ": ", detail.c_str());
        } catch (const std::exception& failure) {  // a file the test could not make, too
            ++failures;
            std::printf("FAILED  %s: %s\n", name, failure.what());
        }
        // Flushed after every line, so a run that hangs or crashes still shows how far it got.
        std::fflush(stdout);
    }

    fs::path Folder(const wchar_t* name) const {
        fs::path folder = work_ / name;
        // create_directories throws on failure; inside a scenario, that fails the scenario.
        fs::create_directories(folder);
        return folder;
    }

    const std::wstring& Program() const { return program_; }

    void Picture(HWND window, const char* name) const {
        // An empty pictures path gives an empty folder string, which SavePicture takes as "save
        // nothing".
        SavePicture(window, pictures_.wstring(), name);
    }

  private:
    std::wstring program_;
    fs::path work_;
    fs::path pictures_;
};

void WriteGoodFile(const fs::path& path) {
    ConfigImage image{};
    // Written through the program's own configuration writer; Require turns a failed write into
    // the scenario's failure.
    Require(WriteConfigFile(path, image).ok(), "cannot write " + path.string());
}

// A configuration file with one byte changed: its checksum no longer holds.
void WriteBadFile(const fs::path& path) {
    // The default image is scrambled into file bytes and one byte has its low bit flipped, so the
    // file keeps its size but fails its check.
    ConfigFileBytes bytes = ScrambleImage(ConfigImage{});
    bytes[100] ^= 0x01;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Checking the flush catches a failed write before the stream closes on return.
    Require(static_cast<bool>(out.flush()), "cannot write " + path.string());
}

void StartConsole(ConsoleProcess& console, const Run& run, const std::wstring& arguments,
                  const fs::path& folder) {
    Require(console.Start(run.Program(), arguments, folder.wstring()),
            "telikon-console.exe did not start");
    // kStartMs allows for Wine's slow first start. The wait looks for the console's own caption.
    Require(console.WaitForWindow(kStartMs), "no console window within 60 s");
}

std::wstring Pane(const ConsoleProcess& console) {
    // The whole text of the log pane; empty when the control does not answer.
    return ControlText(console.Control(ids::kLogPane));
}

void RequirePane(const ConsoleProcess& console, const std::wstring& expected, DWORD limitMs) {
    // On timeout, the message quotes the pane as it is at that moment, which may differ from what
    // the last poll saw.
    if (!WaitFor(limitMs, [&] { return Pane(console) == expected; })) {
        throw Failure("the log pane shows " + Quoted(Pane(console)) + ", not " + Quoted(expected));
    }
}

// The radio of `port` is checked and no other.
bool OnlyRadioChecked(const ConsoleProcess& console, int port) {
    // Radio i stands for COM i+1. For port 3, radio 2 must be checked and every other radio
    // unchecked. A radio that does not answer counts as unchecked.
    for (std::size_t i = 0; i < ids::kPortRadios.size(); ++i) {
        if (IsChecked(console.Control(ids::kPortRadios[i])) != (static_cast<int>(i) + 1 == port)) {
            return false;
        }
    }
    return true;
}

void RequirePort(const ConsoleProcess& console, int port) {
    // Choosing a port replaces the pane with this one line, so the pane must equal it exactly, and
    // the radios must have caught up too.
    const std::wstring line = L"Wybrano port COM" + std::to_wstring(port) + L"\r\n";
    if (!WaitFor(kShowMs,
                 [&] { return Pane(console) == line && OnlyRadioChecked(console, port); })) {
        throw Failure("after choosing COM" + std::to_string(port) + " the pane shows " +
                      Quoted(Pane(console)) + " and radio COM" + std::to_string(port) +
                      (OnlyRadioChecked(console, port) ? " alone" : " not alone") + " is checked");
    }
}

void CloseConsole(ConsoleProcess& console) {
    // The program gets 30 s to end after WM_CLOSE. If it does not end, the ConsoleProcess
    // destructor later terminates it.
    const std::optional<DWORD> code = console.Close(30000);
    Require(code.has_value(), "telikon-console.exe did not end within 30 s of closing its window");
    Require(*code == 0, "telikon-console.exe ended with status " + std::to_string(*code));
}

HWND WaitForDialog(const ConsoleProcess& console, DWORD limitMs, HWND owner = nullptr) {
    HWND dialog = nullptr;
    // dialog is assigned inside the predicate, so it holds what the last poll found: null on
    // timeout.
    WaitFor(limitMs, [&] { return (dialog = console.OwnedDialog(owner)) != nullptr; });
    return dialog;
}

void RequireGone(HWND dialog, const char* what) {
    // A dialog counts as gone once it is destroyed or merely hidden.
    Require(WaitFor(kShowMs, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }),
            std::string(what) + " did not close");
}

// A message box saying `text`, titled with the program's name, over `owner` (the main window
// when null); dismissed with its OK button.
void DismissMessageBox(const ConsoleProcess& console, const std::wstring& text, DWORD limitMs,
                       const Run& run, const char* picture, HWND owner = nullptr) {
    const HWND box = WaitForDialog(console, limitMs, owner);
    Require(box != nullptr, "no message box " + Quoted(text));
    // The text only has to be contained in all the static texts together, since a box may have
    // more than one static. The caption must match exactly.
    const std::wstring said = StaticTexts(box);
    Require(said.find(text) != std::wstring::npos && ControlText(box) == kProgramTitle,
            "the message box " + Quoted(ControlText(box)) + " says " + Quoted(said) + ", not " +
                Quoted(text));
    run.Picture(box, picture);
    Click(GetDlgItem(box, IDOK));
    RequireGone(box, "the message box");
}

// The first edit among the window's descendants, or null.
HWND FirstEdit(HWND window) {
    HWND found = nullptr;
    if (window != nullptr) {
        // EnumChildWindows walks every descendant, not just the direct children. The callback
        // stores the first edit through the LPARAM pointer and returns FALSE to stop the walk
        // there.
        EnumChildWindows(
            window,
            [](HWND child, LPARAM result) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(child, name, 16);
                if (lstrcmpiW(name, L"Edit") != 0) {
                    return TRUE;
                }
                *reinterpret_cast<HWND*>(result) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
    }
    return found;
}

// A file dialog the window has just been asked for, and its file name box.
struct FileDialog {
    HWND dialog = nullptr;
    HWND name = nullptr;
};

FileDialog WaitForFileDialog(const ConsoleProcess& console) {
    FileDialog found;
    // The dialog must be owned by the main window and appear within 30 s. The name box is then
    // polled until visible, since its controls may not be shown the moment the dialog is found.
    found.dialog = WaitForDialog(console, 30000);
    Require(found.dialog != nullptr, "no file dialog within 30 s");
    // The file name box: an edit in Wine's dialog, a combo box's edit in Windows' older one.
    Require(WaitFor(kShowMs,
                    [&] {
                        // The dialog's own edit with this id comes first, else the first edit
                        // inside the control with the other id. If neither is found, the failure
                        // message lists the dialog's children.
                        found.name = GetDlgItem(found.dialog, 0x480);
                        if (found.name == nullptr) {
                            found.name = FirstEdit(GetDlgItem(found.dialog, 0x47c));
                        }
                        return found.name != nullptr && IsWindowVisible(found.name);
                    }),
            "the file dialog has no file name box among " + DescribeChildren(found.dialog));
    return found;
}

// Chooses `path` in the dialog: typed into its file name box, then OK.
void ChooseIn(const FileDialog& dialog, const fs::path& path) {
    const std::wstring typed = path.wstring();
    DWORD_PTR result = 0;
    // Sent, not posted, so the name is in the box before OK is clicked. A full path lets the
    // dialog take it whatever folder it is showing.
    Require(SendMessageTimeoutW(dialog.name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed.c_str()),
                                SMTO_ABORTIFHUNG, kAnswerMs, &result) != 0,
            "the file name box does not take the name");
    Click(GetDlgItem(dialog.dialog, IDOK));
    RequireGone(dialog.dialog, "the file dialog");
}

// Chooses `path` in the file dialog that `button` opens.
void ChooseFile(const ConsoleProcess& console, int button, const fs::path& path, const Run& run,
                const char* picture) {
    Click(console.Control(button));
    const FileDialog dialog = WaitForFileDialog(console);
    // The picture is taken before anything is typed.
    run.Picture(dialog.dialog, picture);
    ChooseIn(dialog, path);
}

// What a module operation showed while it ran.
struct OperationRun {
    // Wall time from the click until the finished pane was seen, so it includes up to one 20 ms
    // poll of delay.
    double seconds = 0;
    // CPU seconds the program used over the same stretch.
    double cpuSeconds = 0;
    // The slowest WM_NULL answer during the operation, in ms.
    double longestAnswerMs = 0;
    int progressHigh = 0;  // the bar's range and furthest position seen
    int progressFurthest = 0;
    // True once the bar was seen visible on any poll.
    bool barShown = false;
};

// Starts the operation of `button` and waits until it has ended with `expected` in the pane,
// asking the window a message every 20 ms all the while.
OperationRun RunOperation(const ConsoleProcess& console, int button, const std::wstring& expected,
                          const Run& run, const char* picture = nullptr) {
    const HWND pressed = console.Control(button);
    // The bar is the main window's first direct child of the progress-bar class.
    const HWND bar = FindWindowExW(console.Window(), nullptr, L"msctls_progress32", nullptr);
    Require(bar != nullptr, "the window has no progress bar");
    OperationRun result;
    // Taken before the click, so cpuSeconds covers the whole operation.
    const double cpuBefore = console.CpuSeconds();
    const ULONGLONG started = GetTickCount64();
    Click(pressed);
    // The button turning disabled shows the operation has begun. Without this wait, the end check
    // could pass on the state before the click whenever the pane already held the expected log, as
    // with two reads in a row.
    Require(WaitFor(
                kShowMs, [&] { return !IsWindowEnabled(pressed); }, 10),
            "the window did not lock for the operation");
    // Starts true when no picture is asked for, so none is taken.
    bool pictured = picture == nullptr;
    const bool ended = WaitFor(
        kOperationMs,
        [&] {
            const std::optional<double> answer = AnswerMs(console.Window());
            // A window that does not answer within kAnswerMs fails the scenario at once: Require
            // throws out of WaitFor.
            Require(answer.has_value(), "the window did not answer within 2 s");
            result.longestAnswerMs = std::max(result.longestAnswerMs, *answer);
            if (IsWindowVisible(bar)) {
                result.barShown = true;
                DWORD_PTR high = 0;
                DWORD_PTR position = 0;
                // With FALSE, PBM_GETRANGE returns the high limit of the range.
                SendMessageTimeoutW(bar, PBM_GETRANGE, FALSE, 0, SMTO_ABORTIFHUNG, kAnswerMs,
                                    &high);
                SendMessageTimeoutW(bar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, kAnswerMs, &position);
                result.progressHigh = std::max(result.progressHigh, static_cast<int>(high));
                result.progressFurthest =
                    std::max(result.progressFurthest, static_cast<int>(position));
                // The picture is taken once the bar is past a third of its range: position 40 of
                // 100 gives 120 > 100.
                if (!pictured && position * 3 > high) {
                    run.Picture(console.Window(), picture);
                    pictured = true;
                }
            }
            // Done only when the button is enabled again and the pane holds the whole expected
            // log.
            return IsWindowEnabled(pressed) && Pane(console) == expected;
        },
        20);
    // Both times are taken whether or not the operation ended, before the check below.
    result.seconds = static_cast<double>(GetTickCount64() - started) / 1000;
    result.cpuSeconds = console.CpuSeconds() - cpuBefore;
    Require(ended, "the operation did not end with the expected log; the pane shows " +
                       Quoted(Pane(console)));
    Require(!IsWindowVisible(bar), "the progress bar stays after the operation");
    return result;
}

// Fixed point with the given number of decimals: 1234.56 with 0 decimals gives "1235".
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

void StartupScenarios(Run& run) {
    // Each case gets its own folder, used as the program's working folder, and its own process, so
    // a file one case prepares is seen only by that case.
    struct Case {
        const char* name;
        const wchar_t* folder;
        std::wstring arguments;
        void (*prepare)(const fs::path& folder);
        std::wstring log;
    };
    // The bad-checksum case expects the same "read from file" lines as a good file, and the checks
    // below require that no dialog shows at start-up.
    const std::vector<Case> cases = {
        {"start-up without a file", L"startup-none", L"", [](const fs::path&) {}, L""},
        {"start-up with default.tkn", L"startup-default", L"",
         [](const fs::path& folder) { WriteGoodFile(folder / L"default.tkn"); },
         L"Ustawienia odczytane z pliku:\r\ndefault.tkn\r\n"},
        {"start-up with a named file", L"startup-named", L"\"Łódź start.tkn\"",
         [](const fs::path& folder) { WriteGoodFile(folder / L"Łódź start.tkn"); },
         L"Ustawienia odczytane z pliku:\r\nŁódź start.tkn\r\n"},
        {"start-up with a file failing its checksum", L"startup-bad", L"bad.tkn",
         [](const fs::path& folder) { WriteBadFile(folder / L"bad.tkn"); },
         L"Ustawienia odczytane z pliku:\r\nbad.tkn\r\n"},
    };
    for (const Case& c : cases) {
        run.Scenario(c.name, [&] {
            const fs::path folder = run.Folder(c.folder);
            c.prepare(folder);
            ConsoleProcess console;
            StartConsole(console, run, c.arguments, folder);
            RequirePane(console, c.log, kShowMs);
            Require(OnlyRadioChecked(console, 1), "COM1 is not the one port checked at start");
            // Half a second for a dialog that might come after the log, before checking that none
            // did.
            Sleep(500);
            Require(console.OwnedDialog() == nullptr, "a dialog showed at start-up");
            CloseConsole(console);
            return Quoted(c.log);
        });
    }
}

// One window through everything, as a user's session goes.
void SessionScenarios(Run& run) {
    // The environment variable is set before the session's console starts, so that process records
    // pages instead of opening them.
    const fs::path folder = run.Folder(L"session");
    const fs::path opened = folder / L"opened.txt";
    RecordOpenedDocuments(opened);
    // One process is shared by all steps. A failed step does not stop the next one, which starts
    // from whatever state was left.
    ConsoleProcess console;
    // Each step starts from the bare window, whatever the step before it left open.
    const auto step = [&](const char* name, const std::function<std::string()>& body) {
        run.Scenario(name, [&] {
            // Before the start step the window is null, and there is nothing to cancel.
            Require(console.Window() == nullptr || console.CancelDialogs(),
                    "a dialog left open before this step does not close");
            return body();
        });
    };

    step("start-up, first paint, icon", [&] {
        WriteGoodFile(folder / L"start.tkn");
        StartConsole(console, run, L"start.tkn", folder);
        // Painted: nothing of the window or its log pane waits to be drawn.
        Require(WaitFor(
                    kStartMs,
                    [&] {
                        // GetUpdateRect returns zero when nothing is left to paint, so both the
                        // window and its log pane must be fully drawn. Polls run every 10 ms for a
                        // finer first-paint time.
                        return !GetUpdateRect(console.Window(), nullptr, FALSE) &&
                               !GetUpdateRect(console.Control(ids::kLogPane), nullptr, FALSE);
                    },
                    10),
                "the window was not painted within 60 s");
        // Measured from StartTick, which is taken just before CreateProcessW, so it includes the
        // process start.
        run.figures.firstPaintMs = static_cast<double>(GetTickCount64() - console.StartTick());
        RequirePane(console, L"Ustawienia odczytane z pliku:\r\nstart.tkn\r\n", kShowMs);
        // The program carries icon 128 in both sizes the window sets. Wine answers no other
        // process's WM_GETICON, so the window's own icons are asked only where that answers.
        const HMODULE file =
            LoadLibraryExW(run.Program().c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        Require(file != nullptr, "telikon-console.exe cannot be read for its resources");
        bool carried = true;
        for (const int side : {16, 32}) {
            // Asked for at an explicit size each time, so the icon must exist at both 16 and 32
            // pixels. Each icon loaded is destroyed at once.
            const HANDLE icon = LoadImageW(file, MAKEINTRESOURCEW(128), IMAGE_ICON, side, side, 0);
            carried = carried && icon != nullptr;
            if (icon != nullptr) {
                DestroyIcon(static_cast<HICON>(icon));
            }
        }
        FreeLibrary(file);
        Require(carried, "telikon-console.exe carries no icon 128 of 16 and 32 pixels");
        DWORD_PTR big = 0;
        DWORD_PTR small = 0;
        SendMessageTimeoutW(console.Window(), WM_GETICON, ICON_BIG, 0, SMTO_ABORTIFHUNG, kAnswerMs,
                            &big);
        SendMessageTimeoutW(console.Window(), WM_GETICON, ICON_SMALL, 0, SMTO_ABORTIFHUNG,
                            kAnswerMs, &small);
        // Both icons set, or neither readable, passes; a window with exactly one of the two fails.
        const std::string icons = big != 0 && small != 0   ? ", window icons set"
                                  : big == 0 && small == 0 ? ", window icons not readable from here"
                                                           : "";
        Require(!icons.empty(), "the window has only one of its two icons");
        // Escape reaches the dialog as its hidden Cancel button; it must not close the window.
        PostMessageW(console.Control(ids::kVersionButton), WM_KEYDOWN, VK_ESCAPE, 1);
        // One second for the key to be handled before checking that the window is still there.
        Sleep(1000);
        Require(console.Running() && IsWindowVisible(console.Window()), "Escape closed the window");
        // Bytes to MiB: 52,428,800 bytes give 50.0.
        run.figures.workingSetMiB = static_cast<double>(console.WorkingSet()) / (1024 * 1024);
        run.Picture(console.Window(), "main-window");
        return "painted after " + Fixed(run.figures.firstPaintMs, 0) + " ms, icon 128 carried" +
               icons;
    });

    step("port radios COM1..COM9 and their tooltips", [&] {
        // The expected tooltips are built with the program's own port texts, from the system's
        // port list and the current assignments, so the test and the program must see the same
        // ports.
        const std::vector<PortDescription> ports = MakeSystemPortDiscovery()->ListPorts();
        const PortAssignments assignments = CurrentPortAssignments();
        std::wstring first;
        // Counts down from COM9, so the tooltip left in first is COM1's, and every click changes
        // the checked radio, since COM1 is checked at start.
        for (int port = 9; port >= 1; --port) {
            const HWND radio =
                console.Control(ids::kPortRadios[static_cast<std::size_t>(port - 1)]);
            Click(radio);
            RequirePort(console, port);
            // Read after RequirePort, once the click has been handled.
            const std::wstring tip = console.TooltipText(radio);
            const std::wstring expected =
                WideFromUtf8(PortText(port, PortForNumber(port, assignments), ports));
            Require(tip == expected, "the tooltip of COM" + std::to_string(port) + " is " +
                                         Quoted(tip) + ", not " + Quoted(expected));
            first = tip;
        }
        return "COM1's tooltip " + Quoted(first);
    });

    step("port menu items COM 1..COM 6", [&] {
        // Also counts down, so the last command leaves COM1 chosen for the operations that follow.
        for (int port = 6; port >= 1; --port) {
            MenuCommand(console.Window(), ids::kPortCommands[static_cast<std::size_t>(port - 1)]);
            RequirePort(console, port);
        }
        return std::string();
    });

    step("module version", [&] {
        RunOperation(console, ids::kVersionButton, kVersionLog, run);
        // The result line shows only the version line, without the opening lines.
        return Quoted(kVersionLog.substr(Opening(1).size()));
    });

    step("read without /eeprom", [&] {
        RunOperation(console, ids::kReadButton, kReadLog, run);
        // Without /eeprom, a read must leave no memory dump in the working folder.
        Require(!fs::exists(folder / L"eeprom.bin"), "eeprom.bin written without /eeprom");
        return std::string("no eeprom.bin");
    });

    step("send, the window answering", [&] {
        const OperationRun send =
            RunOperation(console, ids::kSendButton, kSendLog, run, "main-window-sending");
        // A range above 1 and a furthest position above 0 show that the bar moved, not just that
        // it appeared.
        Require(send.barShown && send.progressHigh > 1 && send.progressFurthest > 0,
                "the progress bar showed no progress (range " + std::to_string(send.progressHigh) +
                    ", furthest " + std::to_string(send.progressFurthest) + ")");
        run.figures.sendSeconds = send.seconds;
        run.figures.sendCpuSeconds = send.cpuSeconds;
        run.figures.longestAnswerMs = send.longestAnswerMs;
        return "progress " + std::to_string(send.progressFurthest) + "/" +
               std::to_string(send.progressHigh) + ", longest answer " +
               Fixed(send.longestAnswerMs, 0) + " ms";
    });

    step("save under a Polish name", [&] {
        ChooseFile(console, ids::kSaveButton, folder / kFileName, run, "save-dialog");
        // The send emptied the log string: the save line stands alone.
        RequirePane(console, L"Zapisano konfigurację do pliku: " + kFileName + L"\r\n", kShowMs);
        Require(fs::exists(folder / kFileName), "no file saved under the Polish name");
        return Utf8FromWide(kFileName);
    });

    step("print the sheet beside the saved file", [&] {
        MenuCommand(console.Window(), ids::kPrintSheetCommand);
        const FileDialog dialog = WaitForFileDialog(console);
        // The suggestion is read before anything is typed. Only its end is checked, so a
        // suggestion with a folder in front still passes.
        const std::wstring suggested = ControlText(dialog.name);
        // The saved file's name with .html in place of .tkn.
        const std::wstring name = fs::path(kFileName).replace_extension(L".html").wstring();
        Require(suggested.ends_with(name), "the sheet's dialog suggests " + Quoted(suggested));
        const fs::path page = folder / name;
        ChooseIn(dialog, page);
        // WaitForOpened needs the page to exist, so it passes only once the sheet is written and
        // its path recorded.
        Require(WaitForOpened(opened, page, kShowMs), "the sheet was not written and opened");
        return Utf8FromWide(name) + " written and opened";
    });

    step("open under a Polish name", [&] {
        ChooseFile(console, ids::kOpenButton, folder / kFileName, run, "open-dialog");
        RequirePane(console, L"Otwarto konfigurację z pliku: " + kFileName + L"\r\n", kShowMs);
        return Utf8FromWide(kFileName);
    });

    step("open a file failing its checksum", [&] {
        WriteBadFile(folder / L"bad.tkn");
        // The pane before the failed open, which must be left exactly as it was.
        const std::wstring before = Pane(console);
        ChooseFile(console, ids::kOpenButton, folder / L"bad.tkn", run, nullptr);
        DismissMessageBox(console, L"Niewłaściwy format pliku !", kShowMs, run, "message-box");
        RequirePane(console, before, kShowMs);
        return std::string("message box, log unchanged");
    });

    step("about box from the menu and the system menu", [&] {
        // Once from the window's menu as WM_COMMAND, and once from the system menu as
        // WM_SYSCOMMAND with the same id; only the first gets a picture.
        for (const bool systemMenu : {false, true}) {
            if (systemMenu) {
                PostMessageW(console.Window(), WM_SYSCOMMAND, ids::kAboutCommand, 0);
            } else {
                MenuCommand(console.Window(), ids::kAboutCommand);
            }
            const HWND about = WaitForDialog(console, kShowMs);
            Require(about != nullptr, "no about box");
            const std::wstring version = ControlText(GetDlgItem(about, ids::kVersionLabel));
            Require(version == L"2.0", "the about box says version " + Quoted(version));
            if (!systemMenu) {
                run.Picture(about, "about-box");
            }
            Click(GetDlgItem(about, IDOK));
            RequireGone(about, "the about box");
        }
        return std::string("version 2.0");
    });

    step("send failing verification (COM2)", [&] {
        Click(console.Control(ids::kPortRadios[1]));
        RequirePort(console, 2);
        Click(console.Control(ids::kSendButton));
        // The message box comes only after the send's retries, so the wait uses kOperationMs.
        DismissMessageBox(console, L"Błąd weryfikacji 1", kOperationMs, run, nullptr);
        std::wstring expected = Opening(2);
        // Four write-and-retry pairs for block 1 and nothing after: the expected pane ends there,
        // with no further block.
        for (int attempt = 0; attempt < 4; ++attempt) {
            expected += L"Zapis bloku 1...\r\nWeryfikacja ...Ponowny zapis.\r\n";
        }
        const HWND send = console.Control(ids::kSendButton);
        // Checked after the box is dismissed, once the send button is enabled again.
        Require(WaitFor(kOperationMs,
                        [&] { return IsWindowEnabled(send) && Pane(console) == expected; }),
                "after the failure the pane shows " + Quoted(Pane(console)));
        return std::string("\"Błąd weryfikacji 1\" after four tries");
    });

    step("close", [&] {
        CloseConsole(console);
        return std::string("exit status 0");
    });
}

void EepromScenario(Run& run) {
    run.Scenario("read with /eeprom", [&] {
        const fs::path folder = run.Folder(L"eeprom");
        ConsoleProcess console;
        // Its own folder and process, started with /eeprom and no file, so the pane must stay
        // empty at start.
        StartConsole(console, run, L"/eeprom", folder);
        RequirePane(console, L"", kShowMs);
        RunOperation(console, ids::kReadButton, kReadLog, run);
        const fs::path dump = folder / L"eeprom.bin";
        // The dump must appear in the working folder and be exactly 512 bytes long.
        Require(fs::exists(dump) && fs::file_size(dump) == 512,
                "no eeprom.bin of 512 bytes after the read");
        CloseConsole(console);
        return std::string("eeprom.bin, 512 bytes");
    });
}

// What `telikon show --json` would print for a field, for a failure's message.
std::string Shown(const FieldValue& value) {
    // Tried as an int, then as a string; any other value is taken as a list of ints, so {1,2}
    // gives "[1,2]".
    if (const int* number = std::get_if<int>(&value)) {
        return std::to_string(*number);
    }
    if (const std::string* text = std::get_if<std::string>(&value)) {
        return "\"" + *text + "\"";
    }
    std::string list;
    for (const int byte : std::get<std::vector<int>>(value)) {
        list += (list.empty() ? "[" : ",") + std::to_string(byte);
    }
    return list + "]";
}

// Reads the module into the window and takes what the read dumped to eeprom.bin: the module's
// memory as far as a read covers it.
ConfigImage ReadModule(const ConsoleProcess& console, const Run& run, const fs::path& folder) {
    const fs::path dump = folder / L"eeprom.bin";
    // The old dump is removed first, so a read that writes none cannot pass with a stale file;
    // fs::remove does not throw for a missing file.
    fs::remove(dump);
    RunOperation(console, ids::kReadButton, kReadLog, run);
    ConfigImage image{};
    std::ifstream in(dump, std::ios::binary);
    // Only the first 512 bytes are read into the image; gcount shows how many arrived.
    in.read(reinterpret_cast<char*>(image.data()), 512);
    Require(in.gcount() == 512, "no eeprom.bin of 512 bytes after the read");
    return image;
}

// Every field a read covers that differs between the module and what the editor was told.
std::string Differences(const ConfigImage& module, const ConfigImage& expected) {
    std::string differences;
    for (const FieldEntry& entry : kFieldCatalogue) {
        // Fields ending beyond byte 512 are skipped because a read does not cover them; a field
        // ending exactly at 512 is still compared.
        if (entry.bytes.end() > 512) {
            continue;  // the checksum: never read
        }
        const FieldValue got = DecodeField(module, entry);
        const FieldValue wanted = DecodeField(expected, entry);
        // Compared field by field through the catalogue, so the message names keys rather than
        // byte offsets.
        if (got != wanted) {
            differences += std::string(differences.empty() ? "" : ", ") + std::string(entry.key) +
                           " is " + Shown(got) + ", not " + Shown(wanted);
        }
    }
    return differences;
}

// The key of the field that holds byte `offset`.
std::string KeyAt(std::size_t offset) {
    for (const FieldEntry& entry : kFieldCatalogue) {
        // The first catalogue field whose half-open byte range holds the offset; otherwise the
        // offset itself is named.
        if (offset >= entry.bytes.offset && offset < entry.bytes.end()) {
            return std::string(entry.key);
        }
    }
    return "byte " + std::to_string(offset);
}

// An editor's dialog, opened from the main window and waited for.
HWND OpenEditor(const ConsoleProcess& console, int button, int command, int someControl) {
    // A non-zero command takes precedence and opens the editor from the menu; otherwise button is
    // clicked. someControl tells the editor apart from any other dialog the main window might own.
    if (command != 0) {
        MenuCommand(console.Window(), command);
    } else {
        Click(console.Control(button));
    }
    const HWND editor = WaitForDialog(console, kShowMs);
    Require(editor != nullptr, "no editor within 10 s");
    Require(GetDlgItem(editor, someControl) != nullptr,
            "another dialog opened: " + DescribeChildren(editor));
    return editor;
}

void TypeInto(HWND editor, int id, const std::wstring& text) {
    DWORD_PTR result = 0;
    // Sent, not posted, so the text is in the edit before the OK that is posted later arrives.
    Require(SendMessageTimeoutW(GetDlgItem(editor, id), WM_SETTEXT, 0,
                                reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, kAnswerMs,
                                &result) != 0,
            "edit " + std::to_string(id) + " does not take " + Quoted(text));
}

// Each editor in turn: a field or two changed, OK, the configuration sent to COM1 and read back;
// the module must hold the changes and nothing else changed.
void EditorScenarios(Run& run) {
    // A text typed into edit id, and the catalogue key under which the same text is stored into
    // the expected image.
    struct Typed {
        int id;
        std::string_view key;
        std::wstring text;
    };
    // A check box clicked once; mask is flipped in the byte at offset of the expected image, as
    // the click toggles the box.
    struct Ticked {
        int id;
        std::size_t offset;
        std::uint8_t mask;
    };
    struct Case {
        const char* name;
        int button;
        int command;  // opened from the menu instead when not 0
        std::vector<Typed> typed;
        std::vector<Ticked> ticked;
    };
    const std::vector<Case> cases = {
        {"General settings sent",
         ids::kGeneralSettingsButton,
         0,
         {{general_id::kSmsc, "smsc", L"+48601000310"}, {general_id::kT1Low, "t1_low", L"-12"}},
         {{general_id::kThermostatT1Active, field::kFunctionsA, mask::kThermostatT1Active}}},
        {"Input lines sent",
         ids::kInputLinesButton,
         0,
         {},
         {{input_lines_id::Box(3, 1), field::InputLineOffset(3), mask::kNotifyPhone2},
          {input_lines_id::Box(10, 4), field::InputLineOffset(10), mask::kReportOnSwitchOff}}},
        {"SMS texts (from the menu) sent",
         0,
         ids::kSmsTextsCommand,
         {{sms_id::kL1Off, "sms_l1_off", L"Okno łazienki otwarte"},
          {sms_id::kReport, "sms_report", L"Raport 7"}},
         {}},
        {"Reports sent",
         ids::kReportsButton,
         0,
         {},
         {{reports_id::kClipPhone2, field::kClipFlags, mask::kPhone2},
          {reports_id::kIgnoreInputsAtStart, field::kClipFlags, mask::kIgnoreInputsAtStart},
          {reports_id::kControlAnyNumber, field::kSmsControl, mask::kAnyNumber}}},
    };

    // One folder and one process serve all editor cases. module is the memory last read back, and
    // each case starts its expectation from it, so the changes build up from case to case.
    const fs::path folder = run.Folder(L"editors");
    ConsoleProcess console;
    ConfigImage module{};
    // Set only when the first read succeeds; without it, the editor cases do not run.
    bool started = false;
    run.Scenario("editors: the module read first", [&] {
        StartConsole(console, run, L"/eeprom", folder);
        module = ReadModule(console, run, folder);
        started = true;
        return std::string();
    });
    if (!started) {
        return;
    }
    for (const Case& c : cases) {
        run.Scenario(c.name, [&] {
            Require(console.CancelDialogs(), "a dialog left open before this step does not close");
            // Each case has at least one typed or ticked entry, and its first control proves the
            // right editor opened.
            const int someControl = !c.typed.empty() ? c.typed.front().id : c.ticked.front().id;
            const HWND editor = OpenEditor(console, c.button, c.command, someControl);
            ConfigImage expected = module;
            std::string changed;
            for (const Typed& typed : c.typed) {
                TypeInto(editor, typed.id, typed.text);
                const FieldEntry* entry = FindField(typed.key);
                // The typed text is stored into expected through the catalogue's own storing, so
                // it must be a value the field can hold.
                Require(entry != nullptr &&
                            StoreTypedValue(expected, *entry, Utf8FromWide(typed.text)).ok(),
                        "the test's value " + Quoted(typed.text) + " is not storable");
                changed += (changed.empty() ? "" : ", ") + std::string(typed.key);
            }
            for (const Ticked& ticked : c.ticked) {
                Click(GetDlgItem(editor, ticked.id));
                // XOR mirrors the click's toggle: a set bit becomes clear and a clear one set.
                expected[ticked.offset] ^= ticked.mask;
                changed += (changed.empty() ? "" : ", ") + KeyAt(ticked.offset) + " box " +
                           std::to_string(ticked.id);
            }
            // The clicks are posted: OK goes after them.
            Click(GetDlgItem(editor, IDOK));
            RequireGone(editor, "the editor");
            RunOperation(console, ids::kSendButton, kSendLog, run);
            // Replaced by what was read back after the send, so the next case starts from it.
            module = ReadModule(console, run, folder);
            const std::string differences = Differences(module, expected);
            // Empty means every field a read covers matches, the changed ones and all the rest.
            Require(differences.empty(), "the module after the send: " + differences);
            return changed + " in the module";
        });
    }

    // Runs last on the same process and closes it at the end.
    run.Scenario("General settings: a threshold out of range", [&] {
        Require(console.CancelDialogs(), "a dialog left open before this step does not close");
        const HWND editor = OpenEditor(console, ids::kGeneralSettingsButton, 0, general_id::kT1Low);
        // 200 lies above the -40 to 120 range that the expected message names.
        TypeInto(editor, general_id::kT1Low, L"200");
        Click(GetDlgItem(editor, IDOK));
        const std::wstring message = L"Wprowadź liczbę całkowitą z zakresu od -40 do 120.";
        // The box is owned by the editor, not the main window, so the editor is passed as its
        // owner.
        DismissMessageBox(console, message, kShowMs, run, nullptr, editor);
        // After the message the editor must stay open so the value can be corrected.
        Require(IsWindow(editor) && IsWindowVisible(editor), "the editor closed after the message");
        Click(GetDlgItem(editor, IDCANCEL));
        RequireGone(editor, "the editor");
        CloseConsole(console);
        return Quoted(message) + ", the editor stayed open, cancelled";
    });
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Exit status 2 for wrong usage, 1 when any scenario failed, 0 otherwise.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: test_win32_console_end_to_end <telikon-console.exe> "
                     "<work folder> [<picture folder>]\n");
        return 2;
    }
    // Without the optional third argument, the path is empty and no pictures are saved.
    Run run(argv[1], argv[2], argc == 4 ? fs::path(argv[3]) : fs::path());
    // Scenarios catch their own failures. This catch only meets an exception raised outside one,
    // such as making the session or editor folder, and it skips the remaining groups.
    try {
        StartupScenarios(run);
        SessionScenarios(run);
        EepromScenario(run);
        EditorScenarios(run);
    } catch (const std::exception& error) {
        std::printf("FAILED  %s\n", error.what());
        ++run.failures;
    }
    const Figures& f = run.figures;
    // The CPU share of the send: 3.0 s of CPU over a 60.0 s send prints 5.0 %. It is guarded for a
    // send that never ran.
    std::printf(
        "figures: first paint %.0f ms after start; working set %.1f MiB; send %.1f s, "
        "CPU %.2f s (%.1f %%); longest answer during the send %.0f ms\n",
        f.firstPaintMs, f.workingSetMiB, f.sendSeconds, f.sendCpuSeconds,
        f.sendSeconds > 0 ? 100 * f.sendCpuSeconds / f.sendSeconds : 0.0, f.longestAnswerMs);
    if (run.failures != 0) {
        std::printf("%d scenario(s) failed\n", run.failures);
    }
    return run.failures == 0 ? 0 : 1;
}
