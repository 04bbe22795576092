/*
 * Drives each settings editor as a modal native dialog. The constructor checks the template
 * against the controls the form binds, and Run builds the template buffer and lets the system's
 * dialog manager create the window. DialogProc then routes messages to the instance stored in
 * DWLP_USER. Open fills the window from the image through the form, and Command sends OK, cancel,
 * edit changes and button clicks to the handlers hooked in before Run. Accept gives the captured
 * values to the form, which either names a failing control or stores into the image.
 */
#include "Win32EditorDialog.h"

#include <algorithm>
#include <stdexcept>

#include "Win32MessageBox.h"
#include "Win32Text.h"

namespace telikon::win32 {

namespace {

// Linear search by id; returns null when the template has no such control, and the first match
// when ids repeat.
const ControlTemplate* FindControl(const DialogTemplate& dialogTemplate, int id) {
    for (const ControlTemplate& control : dialogTemplate.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// Throws std::logic_error naming the caption and id when the control is missing or of another
// kind, so a form and template that disagree fail before any window is made.
void RequireBound(const DialogTemplate& dialogTemplate, int id, ControlKind kind,
                  const char* what) {
    const ControlTemplate* control = FindControl(dialogTemplate, id);
    if (control == nullptr || control->kind != kind) {
        throw std::logic_error("\"" + dialogTemplate.caption + "\": the form binds no " + what +
                               " with id " + std::to_string(id));
    }
}

std::wstring TextOf(HWND control) {
    // Sized for the reported length plus the terminator, then cut to the count GetWindowTextW
    // actually copied, so the string holds no trailing nulls.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

// bound_ is read from form_ after form_ has taken ownership, which relies on form_ being declared
// before bound_.
Win32EditorDialog::Win32EditorDialog(const DialogTemplate& dialogTemplate,
                                     std::unique_ptr<EditorForm> form, ConfigImage& image)
    : template_(dialogTemplate), form_(std::move(form)), image_(image), bound_(form_->Bound()) {
    for (const auto& [id, unused] : bound_.texts) {
        RequireBound(template_, id, ControlKind::Edit, "edit");
    }
    for (const auto& [id, unused] : bound_.checks) {
        RequireBound(template_, id, ControlKind::CheckBox, "check box");
    }
}

Win32EditorDialog::~Win32EditorDialog() = default;

INT_PTR Win32EditorDialog::Run(HWND owner) {
    // The buffer lives on this frame only for the modal call; buffer_ lets Open reach its
    // accessible names while the window exists.
    const DialogTemplateBuffer buffer = BuildDialogTemplate(template_);
    buffer_ = &buffer;
    const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), buffer.Get(), owner,
                                                   &DialogProc, reinterpret_cast<LPARAM>(this));
    // The names went with the window; the font is the last thing the window held.
    buffer_ = nullptr;
    window_ = nullptr;
    font_.reset();
    // DialogBoxIndirectParamW returns -1 when the window could not be made; any other value is
    // what EndDialog was given, IDOK or IDCANCEL here.
    if (result == -1) {
        throw std::runtime_error("telikon: the editor \"" + template_.caption +
                                 "\" could not be made (error " + std::to_string(GetLastError()) +
                                 ")");
    }
    return result;
}

void Win32EditorDialog::OnTextChange(int editId, Handler handler) {
    changeHandlers_[editId].push_back(std::move(handler));
}

void Win32EditorDialog::LimitText(int editId, int maxLength) {
    // Only edits the form binds can be limited; limits reach the window in Open, so this must be
    // called before Run.
    if (bound_.texts.count(editId) == 0) {
        throw std::logic_error("\"" + template_.caption + "\": the form binds no edit with id " +
                               std::to_string(editId));
    }
    limits_[editId] = maxLength;
}

HFONT Win32EditorDialog::font() const {
    // Without a font of its own, falls back to the one the dialog reports.
    return font_ ? font_.get() : reinterpret_cast<HFONT>(SendMessageW(window_, WM_GETFONT, 0, 0));
}

std::wstring Win32EditorDialog::EditText(int editId) const {
    return TextOf(Control(editId));
}

void Win32EditorDialog::SetEditText(int editId, std::wstring_view text) {
    HWND edit = Control(editId);
    // The limit binds the user only; a longer text from the program is shown whole.
    if (const auto limit = limits_.find(editId); limit != limits_.end()) {
        // Example: with a limit of 40, a 45-character text sets the edit's limit to 45, and
        // FitLimit lowers it as the user deletes.
        const int length = static_cast<int>(text.size());
        SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(std::max(limit->second, length)), 0);
    }
    SetWindowTextW(edit, std::wstring(text).c_str());
}

RECT Win32EditorDialog::ToPixels(int x, int y, int width, int height) const {
    RECT rect{x, y, x + width, y + height};
    MapDialogRect(window_, &rect);
    return rect;
}

INT_PTR CALLBACK Win32EditorDialog::DialogProc(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    // Messages that arrive before WM_INITDIALOG find DWLP_USER still zero and are left to the
    // dialog manager below.
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<Win32EditorDialog*>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->window_ = window;
        self->Open();
        return TRUE;  // the first tab stop takes the focus
    }
    auto* self = reinterpret_cast<Win32EditorDialog*>(GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr) {
        return FALSE;
    }
    return self->Handle(message, wParam, lParam);
}

INT_PTR Win32EditorDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            Command(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        case WM_CTLCOLORSTATIC: {
            // Returning FALSE lets the system paint the label in its default colours; the brush
            // returned below is a system one that needs no freeing.
            if (!textColour_) {
                return FALSE;
            }
            const std::optional<COLORREF> colour = textColour_(reinterpret_cast<HWND>(lParam));
            if (!colour) {
                return FALSE;
            }
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, *colour);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
        }
        case WM_DESTROY:
            // Cleared while the window still exists, before DialogBoxIndirectParamW returns and
            // Run drops the buffer.
            accessibleNames_.Clear();
            return FALSE;
        default:
            return FALSE;
    }
}

void Win32EditorDialog::Open() {
    // Order matters: limits are set before the values are shown so SetEditText can raise them for
    // long texts, open handlers run before the image is loaded, and every change handler runs once
    // afterwards so its output reflects the loaded text.
    font_ = UseCentralEuropeanFont(window_, template_);
    accessibleNames_ = AccessibleNames(window_, buffer_->accessibleNames);
    for (const auto& [id, limit] : limits_) {
        SendMessageW(Control(id), EM_LIMITTEXT, static_cast<WPARAM>(limit), 0);
    }
    for (const Handler& handler : openHandlers_) {
        handler();
    }
    ShowValues(form_->Load(image_));
    for (const auto& [id, handlers] : changeHandlers_) {
        for (const Handler& handler : handlers) {
            handler();
        }
    }
}

void Win32EditorDialog::Command(int id, int code) {
    switch (id) {
        // IDCANCEL also arrives for Escape and the close box, so all three end without storing.
        case IDOK:
            Accept();
            return;
        case IDCANCEL:
            EndDialog(window_, IDCANCEL);
            return;
        default:
            break;
    }
    // Only EN_CHANGE from a bound edit counts; other notifications, and changes in edits the form
    // does not bind, are ignored.
    if (code == EN_CHANGE && bound_.texts.count(id) != 0) {
        TextChanged(id);
        return;
    }
    if (code == BN_CLICKED) {
        if (const auto handler = clickHandlers_.find(id); handler != clickHandlers_.end()) {
            handler->second();
        }
    }
}

void Win32EditorDialog::TextChanged(int editId) {
    // The limit is refitted before the handlers run, so they see the edit in its final state.
    if (limits_.count(editId) != 0) {
        FitLimit(editId);
    }
    if (const auto handlers = changeHandlers_.find(editId); handlers != changeHandlers_.end()) {
        for (const Handler& handler : handlers->second) {
            handler();
        }
    }
}

void Win32EditorDialog::FitLimit(int editId) {
    HWND edit = Control(editId);
    const int length = GetWindowTextLengthW(edit);
    // The limit follows the text down but never below the configured one: with limit 40 and 42
    // characters left, the user can delete but not type; at 39 characters the limit is 40 again.
    SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(std::max(limits_.at(editId), length)), 0);
}

void Win32EditorDialog::ShowValues(const ControlValues& values) {
    for (const auto& [id, text] : values.texts) {
        // Through SetEditText so any limit is raised for stored values longer than it.
        SetEditText(id, WideFromUtf8(text));
    }
    for (const auto& [id, ticked] : values.checks) {
        CheckDlgButton(window_, id, ticked ? BST_CHECKED : BST_UNCHECKED);
    }
}

ControlValues Win32EditorDialog::CaptureValues() const {
    ControlValues values;
    for (const auto& [id, unused] : bound_.texts) {
        values.texts[id] = Utf8FromWide(EditText(id));
    }
    for (const auto& [id, unused] : bound_.checks) {
        // A box in the indeterminate state reads as unticked.
        values.checks[id] = IsDlgButtonChecked(window_, id) == BST_CHECKED;
    }
    return values;
}

void Win32EditorDialog::ShowFailure(const ExchangeFailure& failure) {
    ShowMessageBox(window_, failure.message);
    HWND control = Control(failure.controlId);
    // A failure naming a control absent from the window shows only the message.
    if (control == nullptr) {
        return;
    }
    // Through the dialog manager, so the default button and the focus rectangle follow.
    SendMessageW(window_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    if (bound_.texts.count(failure.controlId) != 0) {
        // Selecting all lets the user retype the failing value at once; check boxes get only the
        // focus.
        SendMessageW(control, EM_SETSEL, 0, -1);
    }
}

void Win32EditorDialog::Accept() {
    // Take sees every bound value; when it fails nothing is stored and the dialog stays open.
    if (const std::optional<ExchangeFailure> failure = form_->Take(CaptureValues())) {
        ShowFailure(*failure);
        return;
    }
    form_->Store(image_);
    EndDialog(window_, IDOK);
}

}  // namespace telikon::win32
