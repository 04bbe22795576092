/*
 * Runs the native open or save dialog that a FileNameQuestion describes and returns the chosen
 * path in UTF-8; the starting name is copied into a buffer that the dialog writes over.
 */
#include "Win32FileName.h"

#include <commdlg.h>

#include "Win32Text.h"

namespace telikon::win32 {

std::optional<std::string> AskFileName(HWND owner, const FileNameQuestion& question) {
    std::wstring file = WideFromUtf8(question.initialFile);
    // The dialog writes the chosen path into this buffer in place, so it is padded with NULs up to
    // the size it is told through nMaxFile.
    file.resize(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = question.filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrDefExt = question.defaultExtension;
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (question.save && question.askBeforeReplacing) {
        dialog.Flags |= OFN_OVERWRITEPROMPT;
    }
    const BOOL chosen = question.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen) {
        return std::nullopt;
    }
    // The chosen path ends at its first NUL inside the padded buffer, so cutting there drops the
    // padding.
    file.resize(file.find(L'\0'));
    return Utf8FromWide(file);
}

}  // namespace telikon::win32
