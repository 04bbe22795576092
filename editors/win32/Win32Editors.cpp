/*
 * Builds and runs the native settings editors and the list of variable codes. MakeEditor makes the
 * common dialog from the editor's definition and lets that kind's addition hook in its controls
 * before Run. RunSmsCodesList shows a separate dialog that only puts the codes text into its edit
 * and closes on OK or cancel.
 */
#include "Win32Editors.h"

#include "EditorIds.h"
#include "SmsTextsForm.h"
#include "Templates.h"
#include "Win32Accessibility.h"
#include "Win32DialogBuilder.h"
#include "Win32EditorAdditions.h"
#include "Win32EditorDialog.h"
#include "Win32Text.h"

namespace telikon::win32 {

namespace {

// Pairs editor kinds with their additions; a kind for which For yields nothing runs the common
// dialog alone.
constexpr EditorAdditions<Win32EditorDialog> kAdditions{AddGeneralSettingsControls,
                                                        AddSmsTextsControls};

struct CodesList {
    // Built when a CodesList is made; the buffer must outlive the modal call, and the font and
    // names must outlive the window.
    DialogTemplateBuffer buffer = BuildDialogTemplate(SmsCodesTemplate());
    UniqueFont font;
    AccessibleNames names;
};

INT_PTR CALLBACK CodesListProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG: {
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            auto* list = reinterpret_cast<CodesList*>(lParam);
            list->font = UseCentralEuropeanFont(dialog, SmsCodesTemplate());
            list->names = AccessibleNames(dialog, list->buffer.accessibleNames);
            // Inserted at the empty edit's selection, without undo; the edit keeps the CR LF.
            HWND edit = GetDlgItem(dialog, sms_codes_id::kList);
            // The wide temporary lives until the end of this statement, so its pointer stays valid
            // during the synchronous SendMessageW.
            SendMessageW(edit, EM_REPLACESEL, FALSE,
                         reinterpret_cast<LPARAM>(WideFromUtf8(SmsCodesListText()).c_str()));
            // Caret back to the start and scrolled to it, so the list opens at its top.
            SendMessageW(edit, EM_SETSEL, 0, 0);
            SendMessageW(edit, EM_SCROLLCARET, 0, 0);
            return TRUE;
        }
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            if (auto* list = reinterpret_cast<CodesList*>(GetWindowLongPtrW(dialog, DWLP_USER))) {
                list->names.Clear();
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

std::unique_ptr<Win32EditorDialog> MakeEditor(EditorKind kind, ConfigImage& image) {
    const EditorDefinition& editor = EditorDefinitionOf(kind);
    auto dialog =
        std::make_unique<Win32EditorDialog>(editor.dialogTemplate(), editor.form(), image);
    if (const auto addControls = kAdditions.For(kind)) {
        addControls(*dialog);
    }
    return dialog;
}

void RunEditor(EditorKind kind, ConfigImage& image, HWND owner) {
    MakeEditor(kind, image)->Run(owner);
}

bool RunSmsCodesList(HWND owner) {
    // Lives on this frame for the whole modal call; its address reaches WM_INITDIALOG as lParam.
    CodesList list;
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), list.buffer.Get(), owner,
                                   &CodesListProc, reinterpret_cast<LPARAM>(&list)) != -1;
}

}  // namespace telikon::win32
