#pragma once

#include "DialogTemplate.h"

namespace telikon {

const DialogTemplate& AboutDialogTemplate();      // 100
const DialogTemplate& ConsoleDialogTemplate();    // 102
const DialogTemplate& GeneralSettingsTemplate();  // 129
const DialogTemplate& SmsTextsTemplate();         // 131
const DialogTemplate& SmsCodesTemplate();         // 132
const DialogTemplate& ReportsTemplate();          // 133
const DialogTemplate& InputLinesTemplate();       // 134

}  // namespace telikon
