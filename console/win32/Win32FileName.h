#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace telikon::win32 {

// What one common file dialog of the native windows asks for.
struct FileNameQuestion {
    // Pairs of a shown name and its patterns, each ended by a NUL, the whole list by another.
    const wchar_t* filter = nullptr;
    const wchar_t* defaultExtension = nullptr;  // given to a name typed without one
    bool save = false;                          // the save dialog: a name that need not exist
    bool askBeforeReplacing = false;            // with `save`: an existing file is asked about
    // The name the dialog starts with (UTF-8): a full path, or a bare name in the folder the
    // dialog was last in.
    std::string initialFile = {};
};

// The open or save dialog, modal to `owner`: the chosen full path in UTF-8, or nothing when the
// user cancelled. The current folder stays where it was, as relative paths in a job depend on
// it being the program's.
std::optional<std::string> AskFileName(HWND owner, const FileNameQuestion& question);

}  // namespace telikon::win32
