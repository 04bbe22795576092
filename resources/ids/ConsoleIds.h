#pragma once

#include <array>

namespace telikon::console_ids {

// Controls of the main console window.
inline constexpr int kGeneralSettingsButton = 1026;
inline constexpr int kReportsButton = 1027;
inline constexpr int kInputLinesButton = 1028;
inline constexpr int kSmsTextsButton = 1029;
inline constexpr int kOpenButton = 1030;
inline constexpr int kSaveButton = 1031;
inline constexpr int kVersionButton = 1032;
inline constexpr int kReadButton = 1033;
inline constexpr int kSendButton = 1034;
inline constexpr int kExitButton = 1035;
inline constexpr int kHiddenEdit1 = 1014;
inline constexpr int kHiddenEdit2 = 1015;
inline constexpr int kLogPane = 1019;
inline constexpr int kVersionLabel = 1024;  // in the about box

// Radio buttons of ports 1 to 9, in order.
inline constexpr std::array<int, 9> kPortRadios = {1036, 1039, 1040, 1041, 1042,
                                                   1043, 1044, 1045, 1046};

// Menu commands.
inline constexpr int kAboutCommand = 16;
inline constexpr int kOpenCommand = 32771;
inline constexpr int kSaveCommand = 32772;
inline constexpr int kExitCommand = 32773;
inline constexpr int kReadCommand = 32774;
inline constexpr int kSendCommand = 32775;
inline constexpr int kVersionCommand = 32780;
inline constexpr int kGeneralSettingsCommand = 32782;
inline constexpr int kInputLinesCommand = 32783;
inline constexpr int kSmsTextsCommand = 32784;
inline constexpr int kReportsCommand = 32785;
// Menu items of ports 1 to 6; ports 7 to 9 have none.
inline constexpr std::array<int, 6> kPortCommands = {32776, 32777, 32778, 32779, 32794, 32795};
// Below the port items: the dialog that assigns devices to the ports.
inline constexpr int kAssignPortsCommand = 32796;
// The station window, in the file menu.
inline constexpr int kStationCommand = 32797;
// The configuration sheet, in the file menu below the save.
inline constexpr int kPrintSheetCommand = 32798;

// The port assignment dialog: the device choice of ports 1 to 9, in order.
inline constexpr std::array<int, 9> kPortChoices = {1100, 1101, 1102, 1103, 1104,
                                                    1105, 1106, 1107, 1108};

}  // namespace telikon::console_ids
