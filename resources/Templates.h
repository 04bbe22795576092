#pragma once

#include <string_view>

#include "DialogTemplate.h"

namespace telikon {

const DialogTemplate& AboutDialogTemplate();      // 100
const DialogTemplate& ConsoleDialogTemplate();    // 102
const DialogTemplate& GeneralSettingsTemplate();  // 129
const DialogTemplate& SmsTextsTemplate();         // 131
const DialogTemplate& SmsCodesTemplate();         // 132
const DialogTemplate& ReportsTemplate();          // 133
const DialogTemplate& InputLinesTemplate();       // 134
const DialogTemplate& StationDialogTemplate();    // 140
const DialogTemplate& PasswordDialogTemplate();   // 141

const MenuTemplate& ConsoleMenuTemplate();  // 130

// String resources by id; empty for an id without a string.
inline constexpr int kIdsAboutBox = 101;  // the about item of the system menu
std::string_view StringResource(int id);

}  // namespace telikon
