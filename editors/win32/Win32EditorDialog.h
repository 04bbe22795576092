#pragma once

// Every settings editor as a native dialog: the window built from its template by the system's
// dialog manager over the form that binds its controls, the controls filled from the image when
// the window opens, and OK that takes the controls, reports the first failing one in a message
// box (the editor staying open, the control focused with its text selected) or stores and
// closes. "Anuluj", Escape and the close box store nothing. What one editor has beyond that
// (the operator buttons, the length counters) is added from outside before it runs.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigImage.h"
#include "DataExchange.h"
#include "DialogTemplate.h"
#include "EditorForm.h"
#include "Win32Accessibility.h"
#include "Win32DialogBuilder.h"

namespace telikon::win32 {

class Win32EditorDialog {
  public:
    // Checks that the template has every control the form binds, as the right kind; throws
    // std::logic_error otherwise.
    Win32EditorDialog(const DialogTemplate& dialogTemplate, std::unique_ptr<EditorForm> form,
                      ConfigImage& image);
    ~Win32EditorDialog();
    Win32EditorDialog(const Win32EditorDialog&) = delete;
    Win32EditorDialog& operator=(const Win32EditorDialog&) = delete;

    // Runs the editor modally over `owner` (may be null) and returns once it has closed: IDOK
    // when it stored, IDCANCEL when not.
    INT_PTR Run(HWND owner);

    // What additions hook in, before Run. Once the window exists and before the image is shown:
    using Handler = std::function<void()>;
    void OnOpen(Handler handler) { openHandlers_.push_back(std::move(handler)); }
    // A click of a push button (the command of a hidden one too).
    void OnClick(int buttonId, Handler handler) { clickHandlers_[buttonId] = std::move(handler); }
    // Every change of an edit's text, by the user or the program, and once after the image
    // was shown.
    void OnTextChange(int editId, Handler handler);
    // The colour of a static text the editor made itself; nullopt leaves the system's.
    using TextColour = std::function<std::optional<COLORREF>(HWND label)>;
    void SetTextColour(TextColour colour) { textColour_ = std::move(colour); }

    // Limits what the user can type into a bound edit. A longer text put there by the program
    // stays whole (so the check on OK can report it); it can then only be shortened.
    void LimitText(int editId, int maxLength);

    // While the editor runs:
    HWND window() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    HFONT font() const;
    std::wstring EditText(int editId) const;
    void SetEditText(int editId, std::wstring_view text);
    AccessibleNames& accessibleNames() { return accessibleNames_; }
    // A rectangle in dialog units, in pixels of this window.
    RECT ToPixels(int x, int y, int width, int height) const;

  private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Open();
    void Command(int id, int code);
    void Accept();
    void ShowValues(const ControlValues& values);
    ControlValues CaptureValues() const;
    void ShowFailure(const ExchangeFailure& failure);
    void FitLimit(int editId);
    void TextChanged(int editId);

    const DialogTemplate& template_;
    std::unique_ptr<EditorForm> form_;
    ConfigImage& image_;
    ControlValues bound_;
    const DialogTemplateBuffer* buffer_ = nullptr;  // while Run runs
    HWND window_ = nullptr;
    UniqueFont font_;
    AccessibleNames accessibleNames_;
    std::vector<Handler> openHandlers_;
    std::map<int, Handler> clickHandlers_;
    std::map<int, std::vector<Handler>> changeHandlers_;
    std::map<int, int> limits_;
    TextColour textColour_;
};

}  // namespace telikon::win32
