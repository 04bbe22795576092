/*
 * Adds the Win32 front end's extras to two editors. The general settings get text limits and
 * operator buttons that fill the SMSC edit. The SMS texts get a length counter beside each of the
 * five texts. The counters live in a map shared by the open, text-change and colour handlers; the
 * map stays empty until the dialog opens and MakeCounters fills it, so text changes before then
 * show nothing.
 */
#include "Win32EditorAdditions.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "GeneralSettingsForm.h"
#include "SmsTextsForm.h"
#include "Templates.h"
#include "ValueName.h"
#include "Win32EditorDialog.h"
#include "Win32Editors.h"
#include "Win32Text.h"

namespace telikon::win32 {

namespace {

// Room on the right for the length labels, in dialog units, as in the Qt editor.
constexpr int kLengthColumnX = 232;
constexpr int kLengthColumnWidth = 24;
// The counter's text colour while its text does not fit.
constexpr COLORREF kTooLongColour = RGB(255, 0, 0);

// True only for the five visible text edits, not for the hidden ones in kControlIds.
bool IsSmsText(int controlId) {
    return std::any_of(SmsTextsForm::kFields.begin(), SmsTextsForm::kFields.end(),
                       [&](const SmsTextField& f) { return f.controlId == controlId; });
}

struct LengthCounter {
    HWND label = nullptr;
    std::string name;  // what the counter is of, for screen readers
    std::wstring announced;
    bool tooLong = false;
};

using Counters = std::map<int, LengthCounter>;  // by the edit's id

// The window grows to the right by the column of the counters; its height stays.
void Widen(Win32EditorDialog& dialog) {
    HWND window = dialog.window();
    RECT client{};
    GetClientRect(window, &client);
    // Only the right edge changes, to 232 + 24 + 4 = 260 dialog units in pixels;
    // AdjustWindowRectEx then adds the frame for the window's own styles.
    client.right = dialog.ToPixels(0, 0, kLengthColumnX + kLengthColumnWidth + 4, 0).right;
    AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
    SetWindowPos(window, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MakeCounters(Win32EditorDialog& dialog, Counters& counters) {
    Widen(dialog);
    for (const ControlTemplate& control : SmsTextsTemplate().controls) {
        if (!IsSmsText(control.id)) {
            continue;
        }
        // Each label sits in the counter column, 2 dialog units below its edit's top, 24 by 8
        // units in size.
        const RECT place = dialog.ToPixels(kLengthColumnX, control.y + 2, kLengthColumnWidth, 8);
        HWND label = CreateWindowExW(
            0, L"Static", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, place.left, place.top,
            place.right - place.left, place.bottom - place.top, dialog.window(),
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(SmsLengthLabelId(control.id))),
            GetModuleHandleW(nullptr), nullptr);
        // A control created after the dialog gets the system font unless it is given the dialog's
        // font.
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(dialog.font()), FALSE);
        counters[control.id] = {label, control.accessibleName + ", długość", {}, false};
    }
}

void ShowLength(Win32EditorDialog& dialog, LengthCounter& counter, int editId) {
    if (counter.label == nullptr) {
        return;
    }
    const std::size_t stored = SmsTextsForm::StoredLength(Utf8FromWide(dialog.EditText(editId)));
    const bool tooLong = stored > SmsTextsForm::kMaxStoredBytes;
    const std::string shown = SmsTextsForm::LengthText(stored);
    SetWindowTextW(counter.label, WideFromUtf8(shown).c_str());
    // Repaints only when the state flips, so the colour handler runs again and turns the label red
    // or back.
    if (tooLong != counter.tooLong) {
        counter.tooLong = tooLong;
        InvalidateRect(counter.label, nullptr, TRUE);
    }
    const std::string_view remark = tooLong ? SmsTextsForm::kTooLongRemark : std::string_view();
    const std::wstring name = WideFromUtf8(ValueName(counter.name, shown, remark));
    // The accessible name is set only when it changes, so keystrokes that leave the counter the
    // same do not set it again.
    if (name != counter.announced) {
        counter.announced = name;
        dialog.accessibleNames().Set(counter.label, name, WideFromUtf8(remark));
    }
}

}  // namespace

void AddGeneralSettingsControls(Win32EditorDialog& dialog) {
    GeneralSettingsForm::LimitTexts(dialog);
    for (int id : GeneralSettingsForm::kOperatorButtons) {
        const std::wstring number =
            WideFromUtf8(GeneralSettingsForm::OperatorSmscNumber(id).value());
        dialog.OnClick(id, [&dialog, number] { dialog.SetEditText(general_id::kSmsc, number); });
    }
}

void AddSmsTextsControls(Win32EditorDialog& dialog) {
    auto counters = std::make_shared<Counters>();
    dialog.OnOpen([&dialog, counters] { MakeCounters(dialog, *counters); });
    for (const SmsTextField& field : SmsTextsForm::kFields) {
        const int id = field.controlId;
        // The id is captured by value; before the dialog opens the map has no entry for it, and
        // the change is ignored.
        dialog.OnTextChange(id, [&dialog, counters, id] {
            if (const auto counter = counters->find(id); counter != counters->end()) {
                ShowLength(dialog, counter->second, id);
            }
        });
    }
    dialog.SetTextColour([counters](HWND label) -> std::optional<COLORREF> {
        for (const auto& [id, counter] : *counters) {
            if (counter.label == label && counter.tooLong) {
                return kTooLongColour;
            }
        }
        return std::nullopt;
    });
    dialog.OnClick(sms_id::kCodesList, [&dialog] { RunSmsCodesList(dialog.window()); });
}

}  // namespace telikon::win32
