/*
 * Runs the console's main window on Win32. ConsoleWindow builds a dialog from the console
 * template, adds the menu, icons, progress bar and port tooltips, and serves ConsoleLogic as its
 * ConsoleView. Commands from WM_COMMAND go to ConsoleLogic::RunCommand first, and only the ones it
 * leaves are handled here: the editors, About, the station window and Escape. Operations run
 * through OperationWorker on another thread, which posts kWorkerMessage so that the window's
 * thread drains the reports into the logic; while one runs, Lock disables buttons and menus and
 * shows the progress bar. At most one station window lives beside the console, and its dialog
 * messages get the first pick in the message loop.
 */
#include "Win32ConsoleWindow.h"

#include <commctrl.h>
#include <dbt.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConsoleCommands.h"
#include "ConsoleIds.h"
#include "ConsoleLogic.h"
#include "OperationWorker.h"
#include "PortAssignments.h"
#include "PortDiscovery.h"
#include "PortName.h"
#include "PortTexts.h"
#include "ProgramVersion.h"
#include "Templates.h"
#include "Win32Accessibility.h"
#include "Win32DialogBuilder.h"
#include "Win32Editors.h"
#include "Win32FileName.h"
#include "Win32MessageBox.h"
#include "Win32OpenDocument.h"
#include "Win32StationWindow.h"
#include "Win32Text.h"
#include "Win32WindowObject.h"

namespace telikon::win32 {

namespace {

namespace ids = console_ids;

// The worker has queued reports: the window drains them. It carries nothing itself.
constexpr UINT kWorkerMessage = WM_APP + 1;

// Resource id of the icon from which SetIcons loads both sizes.
constexpr int kApplicationIconId = 128;

// The port assignment dialog is not native: its command stays disabled.
constexpr std::array kNotYetCommands = {ids::kAssignPortsCommand};

class ConsoleWindow final : public ConsoleView {
  public:
    // logic_ is built last, after every other member; window_ stays null until Attach is called.
    ConsoleWindow(HINSTANCE instance, std::string argumentText)
        : instance_(instance), title_(ProgramTitle()), logic_(*this, std::move(argumentText)) {}

    // Icons loaded by LoadImageW without LR_SHARED belong to the caller and must be destroyed;
    // either may be null if its load failed.
    ~ConsoleWindow() override {
        for (HICON icon : {bigIcon_, smallIcon_}) {
            if (icon != nullptr) {
                DestroyIcon(icon);
            }
        }
    }

    // The menu must exist before the not-yet commands are greyed and COM1 is checked, and the
    // tooltips must exist before ShowPortDescriptions can fill them.
    int Run(int show) {
        MadeDialog made = MakeDialog(instance_, ConsoleDialogTemplate(), *this,
                                     ICC_PROGRESS_CLASS | ICC_BAR_CLASSES, "the console window");
        font_ = std::move(made.font);
        accessibleNames_ = std::move(made.accessibleNames);
        AddAboutToSystemMenu();
        AttachMenu();
        SetIcons();
        MakeProgressBar();
        MakePortTips();
        for (int command : kNotYetCommands) {
            EnableMenuItem(menu_, static_cast<UINT>(command), MF_BYCOMMAND | MF_GRAYED);
        }

        // Initialisation: COM1 checked, the start-up file loaded, everything shown.
        CheckPortItem(1);
        // The start-up file is loaded before the first Show, so the window opens with its
        // contents.
        logic_.StartupLoad();
        logic_.Show();
        ShowPortDescriptions(true);
        ShowWindow(window_, show);
        // Keyboard focus starts on the Open button.
        SetFocus(GetDlgItem(window_, ids::kOpenButton));

        MSG message;
        // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            // The station window's dialog navigation is tried first, then the console's own (Tab,
            // Enter, Escape); only messages that neither takes are translated and dispatched.
            if ((station_ == nullptr || !station_->DialogMessage(message)) &&
                !IsDialogMessageW(window_, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        // The exit code is 0 whatever the quit message carried.
        return 0;
    }

    // ConsoleView
    void ShowMessage(std::string_view text) override {
        MessageBoxW(window_, WideFromUtf8(text).c_str(), title_.c_str(),
                    MB_OK | MB_ICONEXCLAMATION);
    }

    std::optional<std::string> AskConfigFileName(ConfigFileDialog kind) override {
        // Only Open shows an open dialog; every other kind saves and asks before replacing an
        // existing file.
        const bool save = kind != ConfigFileDialog::Open;
        return AskFileName(window_, {.filter = L"Pliki konfiguracji (*.TKN)\0*.tkn\0",
                                     .defaultExtension = L"tkn",
                                     .save = save,
                                     .askBeforeReplacing = save});
    }

    std::optional<std::string> AskPageFileName(const std::string& suggested) override {
        return AskFileName(window_, {.filter = L"Strony HTML (*.html)\0*.html;*.htm\0",
                                     .defaultExtension = L"html",
                                     .save = true,
                                     .askBeforeReplacing = true,
                                     .initialFile = suggested});
    }

    bool OpenDocument(const std::string& path) override {
        return win32::OpenDocument(window_, path);
    }

    void ShowLog(const ConsoleLogModel& log) override {
        const std::string_view pane = log.PaneText();
        const std::wstring text = WideFromUtf8(pane);
        HWND edit = GetDlgItem(window_, ids::kLogPane);
        // Text that has not changed is not set again, so the edit control does not reset its
        // contents needlessly.
        if (WindowText(edit) != text) {
            SetWindowTextW(edit, text.c_str());
        }
        // The selection is in bytes of UTF-8; the pane counts UTF-16 units.
        const auto units = [&](std::size_t bytes) {
            return static_cast<WPARAM>(WideFromUtf8(pane.substr(0, bytes)).size());
        };
        SendMessageW(edit, EM_SETSEL, units(log.SelectionStart()),
                     static_cast<LPARAM>(units(log.SelectionEnd())));
        // Scrolls the pane until the caret at the selection is visible.
        SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    }

    // Returns the index of the last checked port radio, or -1 when none is checked. The two hidden
    // edits' texts are saved here so that ShowPortRadio can put them back.
    int CapturePortRadio() override {
        int index = -1;
        for (std::size_t i = 0; i < ids::kPortRadios.size(); ++i) {
            if (IsDlgButtonChecked(window_, ids::kPortRadios[i]) == BST_CHECKED) {
                index = static_cast<int>(i);
            }
        }
        hiddenText1_ = WindowText(GetDlgItem(window_, ids::kHiddenEdit1));
        hiddenText2_ = WindowText(GetDlgItem(window_, ids::kHiddenEdit2));
        return index;
    }

    // An index of -1, or any index out of range, unchecks every radio.
    void ShowPortRadio(int index) override {
        for (std::size_t i = 0; i < ids::kPortRadios.size(); ++i) {
            CheckDlgButton(window_, ids::kPortRadios[i],
                           static_cast<int>(i) == index ? BST_CHECKED : BST_UNCHECKED);
        }
        SetDlgItemTextW(window_, ids::kHiddenEdit1, hiddenText1_.c_str());
        SetDlgItemTextW(window_, ids::kHiddenEdit2, hiddenText2_.c_str());
    }

    // `number` counts from 1: number 1 checks kPortCommands[0], and 0 unchecks them all.
    void CheckPortItem(int number) override {
        for (std::size_t i = 0; i < ids::kPortCommands.size(); ++i) {
            CheckMenuItem(
                menu_, static_cast<UINT>(ids::kPortCommands[i]),
                MF_BYCOMMAND | (static_cast<int>(i) + 1 == number ? MF_CHECKED : MF_UNCHECKED));
        }
    }

    // Destroying the window posts WM_QUIT through WM_DESTROY, which ends Run's loop.
    void Close() override { DestroyWindow(window_); }

    bool OperationRunning() const override { return worker_.IsRunning(); }

    // The job's reports come back to this thread through kWorkerMessage and worker_.Drain.
    void RunOnWorker(std::function<void(OperationEvents& events)> job) override {
        worker_.Start(std::move(job));
    }

    void Lock(bool locked) override {
        // Buttons and radio buttons wait; the pane stays readable and scrollable.
        if (locked) {
            // Only buttons that are enabled now are collected, so unlocking re-enables exactly
            // those and leaves the others disabled.
            focusBefore_ = GetFocus();
            lockedButtons_.clear();
            EnumChildWindows(window_, &CollectEnabledButton, reinterpret_cast<LPARAM>(this));
            for (HWND button : lockedButtons_) {
                EnableWindow(button, FALSE);
            }
        } else {
            for (HWND button : lockedButtons_) {
                EnableWindow(button, TRUE);
            }
            lockedButtons_.clear();
        }
        // Only the menu bar's own items are switched by position, so items greyed by command
        // inside the popups keep their state.
        const int popups = GetMenuItemCount(menu_);
        for (int i = 0; i < popups; ++i) {
            EnableMenuItem(menu_, static_cast<UINT>(i),
                           MF_BYPOSITION | (locked ? MF_GRAYED : MF_ENABLED));
        }
        DrawMenuBar(window_);
        ResetProgress(locked);
        // Sets the cursor at once; WM_SETCURSOR keeps the busy cursor while the logic stays busy.
        SetCursor(LoadCursorW(nullptr, locked ? IDC_APPSTARTING : IDC_ARROW));
        // Focus returns after the buttons are enabled again, because a disabled window cannot take
        // it.
        if (!locked && focusBefore_ != nullptr && IsWindowEnabled(focusBefore_)) {
            SetFocus(focusBefore_);
        }
    }

    // Lists the ports afresh and updates the tooltips before returning the new list.
    std::vector<PortDescription> RefreshedPorts() override {
        ShowPortDescriptions(true);
        return ports_;
    }

  private:
    // The About item uses kAboutCommand, which WM_SYSCOMMAND matches. Nothing is added without a
    // system menu or with an empty resource string.
    void AddAboutToSystemMenu() {
        HMENU system = GetSystemMenu(window_, FALSE);
        const std::string_view text = StringResource(kIdsAboutBox);
        if (system == nullptr || text.empty()) {
            return;
        }
        AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(system, MF_STRING, ids::kAboutCommand, WideFromUtf8(text).c_str());
    }

    // The title bar and Alt+Tab take the icon in their own sizes, scaled from the best image.
    void SetIcons() {
        // Each size is loaded on its own, so the system scales from the resource's best image.
        const auto load = [&](int width, int height) {
            return static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(kApplicationIconId),
                                                 IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
        };
        bigIcon_ = load(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
        smallIcon_ = load(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
        SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
        SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    }

    // In the free corner below the port choice, shown only while an operation runs.
    void MakeProgressBar() {
        // Dialog units (x 211, y 118, 71 by 14) converted to pixels for the window's font. Without
        // WS_VISIBLE the bar stays hidden until ResetProgress(true).
        RECT place{211, 118, 211 + 71, 118 + 14};
        MapDialogRect(window_, &place);
        progress_ = CreateWindowExW(0, PROGRESS_CLASSW, L"Postęp operacji", WS_CHILD, place.left,
                                    place.top, place.right - place.left, place.bottom - place.top,
                                    window_, nullptr, instance_, nullptr);
    }

    // Busy until the operation's first report of its bytes; hidden once it has ended.
    void ResetProgress(bool running) {
        // If creating the bar failed, progress is simply not shown.
        if (progress_ == nullptr) {
            return;
        }
        const LONG_PTR style = GetWindowLongPtrW(progress_, GWL_STYLE);
        // The marquee style and PBM_SETMARQUEE go together: the style makes the bar indeterminate,
        // and the message starts or stops its animation.
        SetWindowLongPtrW(progress_, GWL_STYLE,
                          running ? style | PBS_MARQUEE : style & ~LONG_PTR{PBS_MARQUEE});
        SendMessageW(progress_, PBM_SETMARQUEE, running, 0);
        marquee_ = running;
        if (!running) {
            // The bar is hidden before its range is reset and shown only after, so the reset is
            // never seen.
            ShowWindow(progress_, SW_HIDE);
        }
        // A range of 0 to 1 at position 0 leaves an empty bar for the first real report.
        SendMessageW(progress_, PBM_SETRANGE32, 0, 1);
        SendMessageW(progress_, PBM_SETPOS, 0, 0);
        if (running) {
            // SW_SHOWNA shows the bar without activating it.
            ShowWindow(progress_, SW_SHOWNA);
        }
    }

    void ShowProgress(int done, int total) override {
        // Reports that arrive after the operation has ended are ignored, so the hidden bar stays
        // as it was left.
        if (progress_ == nullptr || !logic_.IsBusy()) {
            return;
        }
        // The first report turns the marquee into a normal bar, and it happens only once per
        // operation.
        if (marquee_) {
            SendMessageW(progress_, PBM_SETMARQUEE, FALSE, 0);
            SetWindowLongPtrW(progress_, GWL_STYLE,
                              GetWindowLongPtrW(progress_, GWL_STYLE) & ~LONG_PTR{PBS_MARQUEE});
            marquee_ = false;
        }
        // A total of at least 1 keeps the range valid: done 0 of total 0 shows an empty 0-to-1
        // bar, and done 150 of 100 is clamped to a full bar.
        total = std::max(total, 1);
        SendMessageW(progress_, PBM_SETRANGE32, 0, total);
        SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(std::clamp(done, 0, total)), 0);
    }

    void MakePortTips() {
        // Failing to create this leaves tooltip_ null, and ShowPortDescriptions then only
        // refreshes ports_.
        tooltip_ =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
        if (tooltip_ == nullptr) {
            return;
        }
        // A maximum width enables line wrapping in a port's longer descriptions.
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, 600);
        for (int id : ids::kPortRadios) {
            TTTOOLINFOW tool = PortTool(id);
            // Empty text until ShowPortDescriptions puts in each port's description.
            tool.lpszText = const_cast<wchar_t*>(L"");
            SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }

    // The tooltip identifies a tool by hwnd and uId, so the tool built here for adding matches the
    // one built later for updating. With TTF_IDISHWND the radio's handle is the id, and
    // TTF_SUBCLASS lets the tooltip watch that control's mouse itself.
    TTTOOLINFOW PortTool(int radioId) const {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(window_, radioId));
        return tool;
    }

    // Each port radio's tooltip says what is behind the port now. `listAgain`: the ports are
    // listed afresh first (an adapter may have come or gone).
    void ShowPortDescriptions(bool listAgain) {
        // The listing happens even without a tooltip, so ports_ stays current for RefreshedPorts.
        if (listAgain) {
            ports_ = discovery_->ListPorts();
        }
        if (tooltip_ == nullptr) {
            return;
        }
        const PortAssignments assignments = CurrentPortAssignments();
        for (std::size_t i = 0; i < ids::kPortRadios.size(); ++i) {
            // Radio i stands for port number i + 1, which is resolved through the current
            // assignments.
            const int number = static_cast<int>(i) + 1;
            std::wstring text =
                WideFromUtf8(PortText(number, PortForNumber(number, assignments), ports_));
            TTTOOLINFOW tool = PortTool(ids::kPortRadios[i]);
            // `text` lives until the next loop iteration, which is long enough for the synchronous
            // SendMessageW to copy it.
            tool.lpszText = text.data();
            SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }

    // A menu set on a window that exists takes its height from the client area; the window
    // grows instead, so the template's controls keep their room.
    void AttachMenu() {
        RECT frame{};
        // The client size is measured before the menu takes its place; AdjustWindowRectEx with a
        // menu then turns it into the outer size that keeps that client area below the menu bar.
        GetClientRect(window_, &frame);
        menu_ = BuildMenu(ConsoleMenuTemplate());
        SetMenu(window_, menu_);
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), TRUE,
                           static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
        SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Called for every descendant of the window; returning TRUE continues the enumeration. The
    // "Button" class covers push buttons, radio buttons and check boxes alike.
    static BOOL CALLBACK CollectEnabledButton(HWND child, LPARAM self) {
        std::array<wchar_t, 16> className{};
        GetClassNameW(child, className.data(), static_cast<int>(className.size()));
        if (lstrcmpiW(className.data(), L"Button") == 0 && IsWindowEnabled(child)) {
            reinterpret_cast<ConsoleWindow*>(self)->lockedButtons_.push_back(child);
        }
        return TRUE;
    }

  public:  // for WindowObjectProc
    // Called with the dialog's handle, which every later step of Run uses.
    void Attach(HWND window) { window_ = window; }

    // Dialog procedure semantics: TRUE means handled, and FALSE lets the dialog manager apply its
    // default.
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COMMAND:
                Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
                return TRUE;
            case WM_CLOSE:
                // A station at work is asked to end first: its window says what that means.
                if (station_ != nullptr && station_->Running()) {
                    // The console stays open, and a later close, once the station has stopped,
                    // closes the console.
                    SendMessageW(station_->Handle(), WM_CLOSE, 0, 0);
                } else if (!logic_.IsBusy()) {  // the close box waits for the operation
                    DestroyWindow(window_);
                }
                return TRUE;
            case WM_DESTROY:
                PostQuitMessage(0);
                return TRUE;
            case WM_SETCURSOR:
                if (logic_.IsBusy()) {
                    SetCursor(LoadCursorW(nullptr, IDC_APPSTARTING));
                    // DWLP_MSGRESULT tells the dialog manager that the cursor has been set, so it
                    // does not restore the class cursor.
                    SetWindowLongPtrW(window_, DWLP_MSGRESULT, TRUE);
                    return TRUE;
                }
                return FALSE;
            case kWorkerMessage:
                // Runs on the window's thread, so the logic receives the worker's reports here,
                // never on the worker's thread.
                worker_.Drain(logic_);
                return TRUE;
            case WM_SYSCOMMAND:
                // The system uses the low four bits of wParam, so they are masked. Any other
                // system command goes to default processing.
                if ((wParam & 0xFFF0) != ids::kAboutCommand) {
                    return FALSE;
                }
                // While the logic is busy, About is swallowed without a box.
                if (!logic_.IsBusy()) {
                    ShowAbout();
                }
                return TRUE;
            case WM_ACTIVATE:
                // Back from Device Manager or another program: the tooltips say what the
                // ports are now.
                if (LOWORD(wParam) != WA_INACTIVE) {
                    ShowPortDescriptions(true);
                }
                // FALSE leaves activation to the default handling, such as restoring focus.
                return FALSE;
            case WM_DEVICECHANGE:
                if (wParam == DBT_DEVNODES_CHANGED || wParam == DBT_DEVICEARRIVAL ||
                    wParam == DBT_DEVICEREMOVECOMPLETE) {
                    ShowPortDescriptions(true);
                }
                return FALSE;
            default:
                return FALSE;
        }
    }

  private:
    void Command(int id, int code, HWND control) {
        // Menu items and accelerators come with no control; from a control, only clicks count, and
        // other notifications such as focus changes are dropped.
        if (control != nullptr && code != BN_CLICKED) {
            return;
        }
        const ConsoleCommandEntry* entry = FindConsoleCommand(id);
        // The logic handles every command it knows and returns true; only the rest fall through to
        // the switch.
        if (entry == nullptr || logic_.RunCommand(*entry)) {
            return;
        }
        switch (entry->command) {
            case ConsoleCommand::OpenEditor:
                OpenEditor(entry->editor);
                return;
            case ConsoleCommand::About:
                if (!logic_.IsBusy()) {
                    ShowAbout();
                }
                return;
            case ConsoleCommand::Station:
                OpenStation();
                return;
            case ConsoleCommand::Cancel:  // Escape, through the hidden Cancel button
                logic_.Key(WindowKey::Escape, true);
                return;
            default:  // the port assignments stay disabled here
                return;
        }
    }

    void OpenEditor(EditorKind kind) {
        // The editor works on the logic's captured image, and nothing opens while an operation
        // runs.
        if (!logic_.CaptureUnlessBusy()) {
            return;
        }
        try {
            RunEditor(kind, logic_.Image(), window_);
        } catch (const std::exception& error) {
            ShowMessage(std::string("telikon: ") + error.what());
        }
    }

    // One station window at a time: a second command brings the open one forward.
    void OpenStation() {
        // A station object whose window has gone is freed before a new one is made.
        if (station_ != nullptr && station_->Handle() != nullptr) {
            SetForegroundWindow(station_->Handle());
            return;
        }
        station_.reset();
        try {
            // A station window that cannot be made is reported, and station_ stays empty, so the
            // command can be tried again.
            station_ = std::make_unique<StationWindow>(instance_, std::string(), false, SW_SHOW);
        } catch (const std::exception& error) {
            ShowMessage(std::string("telikon: ") + error.what());
        }
    }

    // Everything the About box needs lives in the ShowAbout local, which outlives the modal
    // dialog.
    struct AboutBox {
        DialogTemplateBuffer buffer = BuildDialogTemplate(AboutDialogTemplate());
        AccessibleNames names;  // the version number's
        UniqueFont font;        // kept while the box shows
    };

    static INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_INITDIALOG) {
            // lParam carries the AboutBox that ShowAbout passed to DialogBoxIndirectParamW.
            auto* about = reinterpret_cast<AboutBox*>(lParam);
            // The version is put in afresh each time the box is shown.
            SetDlgItemTextW(dialog, ids::kVersionLabel, L"");
            SetDlgItemTextW(dialog, ids::kVersionLabel, WideFromUtf8(kProgramVersion).c_str());
            // The font is stored in the box so that it stays alive while the dialog uses it.
            about->font = UseCentralEuropeanFont(dialog, AboutDialogTemplate());
            about->names = AccessibleNames(dialog, about->buffer.accessibleNames);
            return TRUE;
        }
        // OK and Cancel (and therefore Escape) close the box the same way.
        if (message == WM_COMMAND && (LOWORD(wParam) == kIdOk || LOWORD(wParam) == kIdCancel)) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }

    void ShowAbout() {
        AboutBox about;
        // Modal: returns only when the box has ended, after which `about` and its font are
        // released.
        DialogBoxIndirectParamW(instance_, about.buffer.Get(), window_, &AboutProc,
                                reinterpret_cast<LPARAM>(&about));
    }

    HINSTANCE instance_;
    // The title of every message box this window shows.
    std::wstring title_;
    HWND window_ = nullptr;
    HMENU menu_ = nullptr;
    // The dialog's font, kept as long as the window.
    UniqueFont font_;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    HWND progress_ = nullptr;
    // Whether the progress bar is in marquee mode, so that ShowProgress switches it to a normal
    // bar only once.
    bool marquee_ = false;
    HWND tooltip_ = nullptr;
    std::unique_ptr<PortDiscovery> discovery_ = MakeSystemPortDiscovery();
    // The ports last listed; RefreshedPorts returns them, and the tooltips describe them.
    std::vector<PortDescription> ports_;
    AccessibleNames accessibleNames_;
    // The hidden edits' texts from the last CapturePortRadio, put back by ShowPortRadio.
    std::wstring hiddenText1_;
    std::wstring hiddenText2_;
    // Wakes the window from the worker's thread; the window exists before any job starts.
    OperationWorker worker_{[this] { PostMessageW(window_, kWorkerMessage, 0, 0); }};
    // The buttons Lock disabled, and the only ones unlocking enables again.
    std::vector<HWND> lockedButtons_;
    // The focus before the last lock, restored when unlocking if it is still enabled.
    HWND focusBefore_ = nullptr;
    // The station window, if one has been opened; its Handle() is null once its window is gone.
    std::unique_ptr<StationWindow> station_;
    // Last: the logic talks to the window from its constructor on.
    ConsoleLogic logic_;
};

}  // namespace

// Failures while building or running the window are shown in a box with no owner, and the exit
// code is then 1.
int RunConsoleWindow(HINSTANCE instance, const std::string& argumentText, int show) {
    try {
        ConsoleWindow window(instance, argumentText);
        return window.Run(show);
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, WideFromUtf8(std::string("telikon: ") + error.what()).c_str(),
                    ProgramTitle().c_str(), MB_OK | MB_ICONERROR);
        return 1;
    }
}

}  // namespace telikon::win32
