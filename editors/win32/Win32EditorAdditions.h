#pragma once

// What single native editors have beyond the common dialog over their form, as the Qt ones.

namespace telikon::win32 {

class Win32EditorDialog;

// The general settings: numbers and PIN limited to what they can store, and the operator
// buttons, which fill in the SMSC number and touch nothing else.
void AddGeneralSettingsControls(Win32EditorDialog& dialog);

// The SMS texts: beside each text its stored length shows how much of the 40 bytes it needs,
// in red and named "za długi" for screen readers when it does not fit, and the (hidden) codes
// list button opens the list of the variable codes.
void AddSmsTextsControls(Win32EditorDialog& dialog);

// The control id of the length label beside an SMS text's edit.
constexpr int SmsLengthLabelId(int editId) {
    return 2000 + editId;
}

}  // namespace telikon::win32
