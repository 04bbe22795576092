/*
 * Builds the station window as a modeless dialog that is the view StationWindowLogic drives. The
 * logic calls the Show methods and the dialog methods; the window turns clicks and edits into
 * calls on the logic. The run's threads wake the window by posting kWakeMessage to the atomic
 * wakeTarget_, and the window then calls Drain on its own thread. During a run, a one-second timer
 * calls Tick. Verdict labels are owner-drawn with one brush per verdict. RunStationWindow runs the
 * message loop, sending keys through IsDialogMessageW, and shows any exception that reaches it in
 * an error box with exit code 1.
 */
#include "Win32StationWindow.h"

#include <commctrl.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "PortAssignments.h"
#include "PortDiscovery.h"
#include "PortName.h"
#include "StationIds.h"
#include "StationTiles.h"
#include "StationWindowLogic.h"
#include "Templates.h"
#include "Texts.h"
#include "Win32Accessibility.h"
#include "Win32DialogBuilder.h"
#include "Win32FileName.h"
#include "Win32MessageBox.h"
#include "Win32OpenDocument.h"
#include "Win32PasswordDialog.h"
#include "Win32Text.h"
#include "Win32WindowObject.h"

namespace telikon::win32 {

namespace {

namespace ids = station_ids;

// The run has queued port states: the window drains them. It carries nothing itself.
constexpr UINT kWakeMessage = WM_APP + 2;
// Id of the one-second timer that ShowMode sets while out of setup and kills in setup.
constexpr UINT_PTR kTickTimer = 1;

// The setup's controls, usable only while no run goes.
constexpr std::array kSetupControls = {
    ids::kOpenJobButton, ids::kSaveJobButton, ids::kTemplateButton,  ids::kTableButton,
    ids::kJournalEdit,   ids::kJournalButton, ids::kStationNameEdit, ids::kRefreshPortsButton,
};

// A verdict's colours: the verdict label's text on its own background. The words and the mark
// say the same for whoever does not tell the colours apart.
struct VerdictColours {
    COLORREF text;
    COLORREF background;
};

// Waiting, and any value outside the listed cases, falls through to the system's button colours,
// so a waiting tile looks like the plain dialog.
VerdictColours ColoursOf(TileVerdict verdict) {
    switch (verdict) {
        case TileVerdict::Working:
            return {RGB(0, 55, 150), RGB(218, 230, 255)};
        case TileVerdict::Programmed:
            return {RGB(0, 100, 0), RGB(214, 243, 214)};
        case TileVerdict::Failed:
            return {RGB(165, 0, 0), RGB(255, 222, 222)};
        case TileVerdict::Waiting:
            break;
    }
    return {GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNFACE)};
}

// Brush i is made for kVerdicts[i], and DrawVerdict picks a brush by the verdict's numeric value,
// so this order has to follow the enum's values.
constexpr std::array kVerdicts = {TileVerdict::Waiting, TileVerdict::Working,
                                  TileVerdict::Programmed, TileVerdict::Failed};

// Lets a brush from CreateSolidBrush be freed with DeleteObject when its UniqueBrush goes.
struct BrushDeleter {
    void operator()(HBRUSH brush) const { DeleteObject(brush); }
};
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter>;

// Set only when it differs: an edit being typed in keeps its caret, and a label does not flicker.
// True when it changed.
bool SetText(HWND control, std::string_view text) {
    const std::wstring wide = WideFromUtf8(text);
    if (WindowText(control) == wide) {
        return false;
    }
    SetWindowTextW(control, wide.c_str());
    return true;
}

// A verdict's mark as Marlett draws it: the dialog's fonts have no ✓ or ✗ (Tahoma has neither),
// and Marlett is on every Windows, for the window frames' own glyphs.
constexpr struct {
    // The character that a verdict's words may begin with, and the Marlett glyph drawn in its
    // place.
    wchar_t mark;
    wchar_t marlett;
} kMarks[] = {{L'✓', L'a'}, {L'✗', L'r'}};

// Returns an empty font when there is no verdict font or it cannot be read; DrawVerdict then
// leaves the mark inside the words.
UniqueFont MarkFont(HFONT verdictFont) {
    LOGFONTW font{};
    if (verdictFont == nullptr || GetObjectW(verdictFont, sizeof font, &font) == 0) {
        return {};
    }
    // Marlett's marks fill less of their cell than letters do.
    return UniqueFont(CreateFontW(MulDiv(font.lfHeight, 3, 2), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                  FALSE, SYMBOL_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                  DEFAULT_QUALITY, DEFAULT_PITCH, L"Marlett"));
}

// Joins lines with CRLF, the break a multiline edit shows, and puts no break before the first:
// {"a","b"} gives "a\r\nb" and an empty list gives "". The test is on the text built so far, so an
// empty leading line adds no break.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += text.empty() ? "" : "\r\n";
        text += line;
    }
    return text;
}

// Returns the position of `id` in a row of control ids, or -1 when it is not there. Command and
// Edited use it to find a port row, DrawVerdict to find a tile.
int IndexOf(const std::array<int, ids::kMaxPorts>& row, int id) {
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Discovery's ports, and those a TELIKON_COMn variable points at that it does not list (an
// emulator's line under Wine): whoever set the variable named the device, and Windows cannot tell
// that a device path is there without opening it (Wine says a character device has no attributes).
std::vector<PortDescription> StationPorts() {
    std::vector<PortDescription> ports = MakeSystemPortDiscovery()->ListPorts();
    // Every numbered variable from 1 to kPortNumbers is checked, and a device that discovery
    // already lists is not added a second time.
    for (int number = 1; number <= kPortNumbers; ++number) {
        const std::optional<std::string> device = PortDeviceFromEnvironment(number);
        if (device && FindPort(ports, *device) == nullptr) {
            PortDescription named;
            named.device = *device;
            named.driver = PortEnvironmentVariable(number);
            named.accessible = true;
            ports.push_back(std::move(named));
        }
    }
    return ports;
}

// A file dialog's list of kinds: each kind's name in the operator's language and its patterns,
// each ended by a NUL, as the dialog takes them (the whole list's NUL is the string's own).
std::wstring FilterOf(StationFileDialog kind) {
    struct Kind {
        const char* name;
        const wchar_t* patterns;
    };
    // The names pass through Tr only when the filter is built below.
    const Kind kAll = {TrNoop("All files (*.*)"), L"*.*"};
    std::vector<Kind> kinds;
    switch (kind) {
        case StationFileDialog::OpenJob:
        case StationFileDialog::SaveJob:
            kinds = {{TrNoop("Station jobs (*.tkj)"), L"*.tkj"}};
            break;
        case StationFileDialog::Template:
            kinds = {{TrNoop("Configuration files (*.TKN)"), L"*.tkn"}};
            break;
        case StationFileDialog::Table:
            kinds = {{TrNoop("Units tables (*.csv)"), L"*.csv"}, kAll};
            break;
        case StationFileDialog::Journal:
            kinds = {{TrNoop("Journals (*.sqlite)"), L"*.sqlite"}, kAll};
            break;
    }
    // For Table this gives the translated units name, NUL, "*.csv", NUL, then the translated
    // all-files name, NUL, "*.*", NUL. The wstring's own terminator then ends the whole list.
    std::wstring filter;
    for (const Kind& shown : kinds) {
        filter += WideFromUtf8(Tr(shown.name));
        filter += L'\0';
        filter += shown.patterns;
        filter += L'\0';
    }
    return filter;
}

// What the dialog asks for; its filter is FilterOf(kind), which the caller keeps.
FileNameQuestion QuestionFor(StationFileDialog kind) {
    // Only SaveJob and Journal open the save dialog, and only SaveJob asks before replacing a
    // file, so picking an existing journal goes through without a question.
    switch (kind) {
        case StationFileDialog::OpenJob:
            return {.defaultExtension = L"tkj"};
        case StationFileDialog::SaveJob:
            return {.defaultExtension = L"tkj", .save = true, .askBeforeReplacing = true};
        case StationFileDialog::Template:
            return {.defaultExtension = L"tkn"};
        case StationFileDialog::Table:
            return {.defaultExtension = L"csv"};
        case StationFileDialog::Journal:
            // A journal not made yet is named here too: the station makes it.
            return {.defaultExtension = L"sqlite", .save = true};
    }
    // Reached only for a value outside the listed kinds: an open dialog with no default extension.
    return {};
}

}  // namespace

// The window and the StationWindowView that logic_ talks to. It owns the dialog's HWND, its fonts
// and brushes, and the verdict of each tile that DrawVerdict paints from.
class StationDialog final : public StationWindowView {
  public:
    StationDialog(HINSTANCE instance, bool endsProgram)
        : instance_(instance), endsProgram_(endsProgram) {}

    // Destroying the window here sends WM_DESTROY through Handle while every member still exists,
    // so wakeTarget_ is null before the members are destroyed, logic_ first.
    ~StationDialog() override {
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
    }

    // The window is shown only at the end, once the sound box, the hidden tiles, the job and the
    // mode are in place, so it first appears already filled in.
    void Open(const std::string& jobFile, int show) {
        MadeDialog made = MakeDialog(instance_, StationDialogTemplate(), *this, ICC_PROGRESS_CLASS,
                                     "the station window");
        font_ = std::move(made.font);
        accessibleNames_ = std::move(made.accessibleNames);
        // Needs font_ from MakeDialog, because the large fonts are made from it.
        MakeFonts();
        for (std::size_t i = 0; i < brushes_.size(); ++i) {
            brushes_[i].reset(CreateSolidBrush(ColoursOf(kVerdicts[i]).background));
        }
        CheckDlgButton(window_, ids::kSoundCheck, logic_.SoundOn() ? BST_CHECKED : BST_UNCHECKED);
        // Hides every tile until the logic asks for a count.
        ShowTileCount(0);
        logic_.Begin(jobFile);
        ShowMode(logic_.Mode());
        ShowWindow(window_, show);
        SetFocus(GetDlgItem(window_, ids::kOpenJobButton));
    }

    HWND Handle() const { return window_; }
    bool Running() const { return !logic_.InSetup(); }

    // StationWindowView
    void ShowSetup(const StationSetupView& setup) override {
        // Saved and restored rather than set back to false, so a nested call made while showing
        // does not end the guard early.
        const bool before = showing_;
        showing_ = true;  // the edits' change notices are the window's own, not the user's
        SetText(Item(ids::kTemplateEdit), setup.templateFile);
        SetText(Item(ids::kTableEdit), setup.unitsFile);
        SetText(Item(ids::kEncodingLabel), setup.encoding);
        SetText(Item(ids::kUnitCountLabel), setup.unitCount);
        SetText(Item(ids::kJournalEdit), setup.journal);
        SetText(Item(ids::kStationNameEdit), setup.stationName);
        for (std::size_t row = 0; row < ids::kMaxPorts; ++row) {
            HWND check = Item(ids::kPortChecks[row]);
            HWND label = Item(ids::kSlotEdits[row]);
            // Rows past the setup's ports are hidden and keep whatever text and check they had.
            const bool shown = row < setup.ports.size();
            if (shown) {
                const StationPortRow& port = setup.ports[row];
                // A port whose `present` flag is false shows its name through the translated
                // "(absent)" format.
                SetText(check, port.present ? port.port : Format(Tr("%s (absent)"), port.port));
                CheckDlgButton(window_, ids::kPortChecks[row],
                               port.chosen ? BST_CHECKED : BST_UNCHECKED);
                SetText(label, port.slotLabel);
                accessibleNames_.Set(check, WideFromUtf8(port.port),
                                     WideFromUtf8(port.description));
            }
            ShowWindow(check, shown ? SW_SHOWNA : SW_HIDE);
            ShowWindow(label, shown ? SW_SHOWNA : SW_HIDE);
        }
        // Remembered so that EnableSetup enables only the rows on show.
        portRows_ = setup.ports.size();
        SetText(Item(ids::kProblemsPane), Joined(setup.problems));
        showing_ = before;
        EnableSetup();
    }

    // Each tile is six controls, and all six of tile n show when n < count: a count of 3 shows
    // tiles 0 to 2 and hides the rest.
    void ShowTileCount(std::size_t count) override {
        for (std::size_t n = 0; n < ids::kMaxPorts; ++n) {
            for (int id : {ids::kTileFrames[n], ids::kTileDevices[n], ids::kTileUnits[n],
                           ids::kTilePhases[n], ids::kTileProgress[n], ids::kTileVerdicts[n]}) {
                ShowWindow(Item(id), n < count ? SW_SHOWNA : SW_HIDE);
            }
        }
    }

    void ShowTile(std::size_t index, const StationTile& tile) override {
        // Indexes past the window's tiles are dropped.
        if (index >= ids::kMaxPorts) {
            return;
        }
        HWND frame = Item(ids::kTileFrames[index]);
        SetText(frame, tile.slot);
        SetText(Item(ids::kTileDevices[index]), tile.device);
        SetText(Item(ids::kTileUnits[index]), tile.unit);
        SetText(Item(ids::kTilePhases[index]), tile.phase);
        SendMessageW(Item(ids::kTileProgress[index]), PBM_SETPOS,
                     static_cast<WPARAM>(tile.progress), 0);
        HWND verdict = Item(ids::kTileVerdicts[index]);
        // A new verdict with the same words still needs a repaint, because the colour comes from
        // verdicts_ and not from the text.
        const bool newVerdict = verdicts_[index] != tile.verdict;
        verdicts_[index] = tile.verdict;
        if (SetText(verdict, tile.verdictText) || newVerdict) {
            InvalidateRect(verdict, nullptr, TRUE);
        }
        accessibleNames_.Set(frame, WideFromUtf8(tile.slot), WideFromUtf8(tile.description));
    }

    void ShowTallies(const StationTallies& tallies) override {
        SetText(Item(ids::kProgrammedTally), std::to_string(tallies.programmed));
        SetText(Item(ids::kFailedTally), std::to_string(tallies.failed));
        SetText(Item(ids::kLeftTally), std::to_string(tallies.left));
        SetText(Item(ids::kInHandTally), std::to_string(tallies.inHand));
        SetText(Item(ids::kRateLabel), tallies.rate);
        SetText(Item(ids::kElapsedLabel), tallies.elapsed);
        SetText(Item(ids::kExpectedEndLabel), tallies.expectedEnd);
    }

    void ShowOtherStations(const std::vector<station::StationAtWork>& stations) override {
        std::vector<std::string> lines;
        for (const station::StationAtWork& other : stations) {
            lines.push_back(OtherStationLine(other));
        }
        SetText(Item(ids::kOtherStationsPane), Joined(lines));
    }

    // SetTimer with an id already in use only resets that timer, so repeated calls outside setup
    // keep a single one.
    void ShowMode(StationMode mode) override {
        if (!SettingUp(mode)) {
            SetTimer(window_, kTickTimer, 1000, nullptr);
        } else {
            KillTimer(window_, kTickTimer);
        }
        Enable(ids::kStartButton, logic_.CanStart());
        Enable(ids::kFinishCurrentButton, logic_.CanFinishCurrent());
        Enable(ids::kInterruptButton, logic_.CanInterrupt());
        Enable(ids::kRetryFailedButton, logic_.CanRetryFailed());
        EnableSetup();
    }

    void ShowMessage(std::string_view text) override { ShowMessageBox(window_, text); }

    bool Confirm(std::string_view question) override { return AskYesNo(window_, question); }

    // Qualified with win32:: so that the free function is called, not this override of the same
    // name.
    std::optional<std::string> AskPassword(std::string_view prompt) override {
        return win32::AskPassword(window_, prompt);
    }

    std::optional<std::string> AskFileName(StationFileDialog kind) override {
        // Kept in this frame because the question only points at it; the dialog reads it before
        // AskFileName returns.
        const std::wstring filter = FilterOf(kind);
        FileNameQuestion question = QuestionFor(kind);
        question.filter = filter.c_str();
        return win32::AskFileName(window_, question);
    }

    void PlaySound(StationSound sound) override {
        // A programmed unit sounds the default beep; any other sound uses the error beep.
        MessageBeep(sound == StationSound::Programmed ? MB_OK : MB_ICONHAND);
    }

    std::vector<PortDescription> RefreshedPorts() override { return StationPorts(); }

    // Destroys without going through WM_CLOSE, so CloseRequested is not consulted.
    void Close() override { DestroyWindow(window_); }

    void ShowReportStatus(std::string_view text) override {
        SetText(Item(ids::kReportStatusLabel), text);
        Enable(ids::kReportButton, logic_.CanWriteReport());
    }

    bool OpenDocument(const std::string& path) override {
        return win32::OpenDocument(window_, path);
    }

  private:
    HWND Item(int id) const { return GetDlgItem(window_, id); }

    // The system's ports and clocks; the run's threads wake the window with one posted message.
    StationWindowLogic::Options LogicOptions() {
        StationWindowLogic::Options options;
        // wakeTarget_ is read when the wake is called, so a wake after WM_DESTROY finds it null.
        // It is declared before logic_, so it is already initialised when these options are built
        // during logic_'s construction.
        options.wake = [this] { PostMessageW(wakeTarget_.load(), kWakeMessage, 0, 0); };
        return options;
    }

    void Enable(int id, bool enabled) {
        HWND control = Item(id);
        // Disabling the control that has the focus would strand the keyboard; WM_NEXTDLGCTL with 0
        // and FALSE moves the focus to the next tab stop first.
        if (!enabled && GetFocus() == control) {
            SendMessageW(window_, WM_NEXTDLGCTL, 0, FALSE);
        }
        EnableWindow(control, enabled);
    }

    // Setup controls follow InSetup. Each port row's check and slot edit also need the row to be
    // on show. Start and report follow the logic's own tests.
    void EnableSetup() {
        const bool setup = logic_.InSetup();
        for (int id : kSetupControls) {
            Enable(id, setup);
        }
        for (std::size_t row = 0; row < ids::kMaxPorts; ++row) {
            Enable(ids::kPortChecks[row], setup && row < portRows_);
            Enable(ids::kSlotEdits[row], setup && row < portRows_);
        }
        Enable(ids::kStartButton, logic_.CanStart());
        Enable(ids::kReportButton, logic_.CanWriteReport());
    }

    // markFont_ is made from verdictFont_, so it has to come after it.
    void MakeFonts() {
        tallyFont_ = LargeBoldFont(font_.get(), kTallyFontPercent);
        verdictFont_ = LargeBoldFont(font_.get(), kVerdictFontPercent);
        for (int id :
             {ids::kProgrammedTally, ids::kFailedTally, ids::kLeftTally, ids::kInHandTally}) {
            SendMessageW(Item(id), WM_SETFONT, reinterpret_cast<WPARAM>(tallyFont_.get()), TRUE);
        }
        markFont_ = MarkFont(verdictFont_.get());
        for (int id : ids::kTileVerdicts) {
            HWND label = Item(id);
            SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(verdictFont_.get()), TRUE);
            // Drawn here: the colours of its verdict, and its mark in a font that has it.
            const LONG_PTR style = GetWindowLongPtrW(label, GWL_STYLE);
            // SS_OWNERDRAW makes the label send WM_DRAWITEM to the window, which DrawVerdict
            // answers. The type bits are cleared first because they form a single field, not
            // separate flags.
            SetWindowLongPtrW(label, GWL_STYLE, (style & ~LONG_PTR{SS_TYPEMASK}) | SS_OWNERDRAW);
        }
    }

  public:  // for WindowObjectProc
    // Gives Item its window and gives the wakes their target, through the atomic's store.
    void Attach(HWND window) {
        window_ = window;
        wakeTarget_ = window;
    }

    // Returns TRUE for a message it handled, as a dialog procedure does; FALSE leaves the message
    // to the default dialog handling.
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COMMAND:
                Command(LOWORD(wParam), HIWORD(wParam));
                return TRUE;
            case WM_CLOSE:
                // The window is destroyed only when the logic agrees to close.
                if (logic_.CloseRequested()) {
                    DestroyWindow(window_);
                }
                return TRUE;
            case WM_DESTROY:
                // Cleared first, so wakes from the run's threads from here on read a null target.
                wakeTarget_ = nullptr;
                KillTimer(window_, kTickTimer);
                accessibleNames_.Clear();
                // Nulled so that the destructor does not destroy the window again and
                // DialogMessage stops routing to it.
                window_ = nullptr;
                // Only a window made to end the program quits the message loop.
                if (endsProgram_) {
                    PostQuitMessage(0);
                }
                return TRUE;
            case kWakeMessage:
                logic_.Drain();
                return TRUE;
            case WM_TIMER:
                if (wParam == kTickTimer) {
                    logic_.Tick();
                }
                return TRUE;
            case WM_DRAWITEM:
                return DrawVerdict(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            default:
                return FALSE;
        }
    }

  private:
    // The verdict's words on its colour, the mark ahead of them and the words wrapping beside it.
    INT_PTR DrawVerdict(const DRAWITEMSTRUCT& item) {
        // An owner-drawn control that is not a verdict label is left to the default handling.
        const int index = IndexOf(ids::kTileVerdicts, static_cast<int>(item.CtlID));
        if (index < 0) {
            return FALSE;
        }
        const TileVerdict verdict = verdicts_[static_cast<std::size_t>(index)];
        HDC dc = item.hDC;
        // The brush is picked by the verdict's numeric value; see kVerdicts.
        FillRect(dc, &item.rcItem, brushes_[static_cast<std::size_t>(verdict)].get());
        SetTextColor(dc, ColoursOf(verdict).text);
        SetBkMode(dc, TRANSPARENT);
        std::wstring text = WindowText(item.hwndItem);
        RECT words = item.rcItem;
        const HGDIOBJ before = SelectObject(dc, verdictFont_.get());
        SIZE line{};
        // Height of one line in the verdict font, measured on a capital letter, so the mark can be
        // centred on the first line.
        GetTextExtentPoint32W(dc, L"Ł", 1, &line);
        for (const auto& [mark, marlett] : kMarks) {
            // Each listed mark is tried in turn, and the text changes only when it begins with
            // that mark and a Marlett font exists.
            if (text.empty() || text.front() != mark || markFont_ == nullptr) {
                continue;
            }
            SelectObject(dc, markFont_.get());
            SIZE size{};
            GetTextExtentPoint32W(dc, &marlett, 1, &size);
            // Centred on the first line of the words.
            TextOutW(dc, words.left, words.top + (line.cy - size.cy) / 2, &marlett, 1);
            SelectObject(dc, verdictFont_.get());
            // The words start a quarter of the mark's width past it: a mark 24 wide moves them 30
            // to the right.
            words.left += size.cx + size.cx / 4;
            // Removes the mark, and one space after it if there is one.
            text.erase(0, text.size() > 1 && text[1] == L' ' ? 2 : 1);
        }
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &words,
                  DT_WORDBREAK | DT_NOPREFIX);
        // The DC's original font is put back before the DC goes back to the control.
        SelectObject(dc, before);
        return TRUE;
    }

    // EN_CHANGE goes to Edited and BN_CLICKED to the port checks or the buttons; every other
    // notice is ignored.
    void Command(int id, int code) {
        if (code == EN_CHANGE) {
            Edited(id);
            return;
        }
        if (code != BN_CLICKED) {
            return;
        }
        if (const int row = IndexOf(ids::kPortChecks, id); row >= 0) {
            // The new check state is passed to the logic, which decides what a chosen row means.
            logic_.ChoosePort(static_cast<std::size_t>(row), IsDlgButtonChecked(window_, id));
            return;
        }
        switch (id) {
            case ids::kOpenJobButton:
                return logic_.OpenJob();
            case ids::kSaveJobButton:
                return logic_.SaveJob();
            case ids::kTemplateButton:
                return logic_.ChooseTemplate();
            case ids::kTableButton:
                return logic_.ChooseTable();
            case ids::kJournalButton:
                return logic_.ChooseJournal();
            case ids::kRefreshPortsButton:
                return logic_.RefreshPorts();
            case ids::kStartButton:
                return logic_.Start();
            case ids::kFinishCurrentButton:
                return logic_.FinishCurrent();
            case ids::kInterruptButton:
                return logic_.Interrupt();
            case ids::kRetryFailedButton:
                return logic_.RetryFailed();
            case ids::kReportButton:
                return logic_.WriteReport();
            case ids::kSoundCheck:
                return logic_.SetSound(IsDlgButtonChecked(window_, id) == BST_CHECKED);
            case kIdCancel:  // "Zamknij", and Escape
                // Goes through WM_CLOSE, so CloseRequested decides here as it does for the frame's
                // close box.
                SendMessageW(window_, WM_CLOSE, 0, 0);
                return;
            default:
                return;
        }
    }

    // Change notices caused by ShowSetup are skipped through showing_, so only the user's typing
    // reaches the logic.
    void Edited(int id) {
        if (showing_) {
            return;
        }
        const std::string text = Utf8FromWide(WindowText(Item(id)));
        if (id == ids::kJournalEdit) {
            logic_.EditJournal(text);
        } else if (id == ids::kStationNameEdit) {
            logic_.EditStationName(text);
        } else if (const int row = IndexOf(ids::kSlotEdits, id); row >= 0) {
            logic_.EditSlotLabel(static_cast<std::size_t>(row), text);
        }
    }

    HINSTANCE instance_;
    bool endsProgram_;
    HWND window_ = nullptr;
    UniqueFont font_;
    UniqueFont tallyFont_;
    UniqueFont verdictFont_;
    UniqueFont markFont_;
    // One brush per kVerdicts entry, in the same order.
    std::array<UniqueBrush, kVerdicts.size()> brushes_;
    // The verdict each tile last showed, starting zeroed; DrawVerdict paints from it.
    std::array<TileVerdict, ids::kMaxPorts> verdicts_{};
    AccessibleNames accessibleNames_;
    // How many port rows the last ShowSetup showed.
    std::size_t portRows_ = 0;
    // True while ShowSetup writes into the controls.
    bool showing_ = false;
    // Read by the run's threads to wake the window; null once it is gone.
    std::atomic<HWND> wakeTarget_ = nullptr;
    // Last: the run's threads wake the window through it until it has ended.
    StationWindowLogic logic_{*this, LogicOptions()};
};

// Opens the dialog in the constructor, so the window is made as the object is, and any exception
// from making it reaches the caller.
StationWindow::StationWindow(HINSTANCE instance, const std::string& jobFile, bool endsProgram,
                             int show)
    : dialog_(std::make_unique<StationDialog>(instance, endsProgram)) {
    dialog_->Open(jobFile, show);
}

StationWindow::~StationWindow() = default;

HWND StationWindow::Handle() const {
    return dialog_->Handle();
}

bool StationWindow::Running() const {
    return dialog_->Running();
}

// Lets IsDialogMessageW handle the dialog's keys, such as Tab, Enter and Escape. Once the window
// is gone it returns false, so the loop dispatches every message itself.
bool StationWindow::DialogMessage(MSG& message) {
    HWND window = dialog_->Handle();
    return window != nullptr && IsDialogMessageW(window, &message);
}

int RunStationWindow(HINSTANCE instance, const std::string& jobFile, int show) {
    try {
        StationWindow window(instance, jobFile, true, show);
        MSG message;
        // GetMessageW returns 0 on WM_QUIT, which this window's WM_DESTROY posts because
        // endsProgram is true, and -1 on error; either one ends the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!window.DialogMessage(message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        return 0;
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, WideFromUtf8(std::string("telikon: ") + error.what()).c_str(),
                    ProgramTitle().c_str(), MB_OK | MB_ICONERROR);
        return 1;
    }
}

}  // namespace telikon::win32
