#pragma once

// What single editors have beyond the common dialog over their form.

#include <QString>

namespace telikon {

class CEditorDialog;

// The general settings: numbers and PIN limited to what they can store, and the operator
// buttons, which fill in the SMSC number and touch nothing else.
void AddGeneralSettingsControls(CEditorDialog& dialog);

// The SMS texts: beside each text its stored length shows how much of the 40 bytes it needs,
// and the (hidden) codes list button opens the list of the variable codes.
void AddSmsTextsControls(CEditorDialog& dialog);

// The object name of the length label beside an SMS text's edit.
QString SmsLengthLabelName(int editId);

}  // namespace telikon
