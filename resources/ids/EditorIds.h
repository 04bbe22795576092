#pragma once

// The control ids of the settings editors and the codes list: the templates place the controls
// under these names, the forms bind their members to them and the tests find them by them.

namespace telikon {

namespace general_id {
inline constexpr int kSmsc = 1000;
inline constexpr int kPhone3 = 1001;
inline constexpr int kPhone1 = 1002;
inline constexpr int kPhone2 = 1003;
inline constexpr int kOrange = 1005;
inline constexpr int kSmsLimitActive = 1006;
inline constexpr int kTMobile = 1007;
inline constexpr int kPlus = 1008;
inline constexpr int kPeriodicReportActive = 1009;
inline constexpr int kThermostatT1Active = 1010;
inline constexpr int kSmsLimit = 1011;
inline constexpr int kReportPeriod = 1012;
inline constexpr int kT1Low = 1013;
inline constexpr int kT1High = 1014;
inline constexpr int kPin = 1021;
inline constexpr int kThermostatT2Active = 1022;
inline constexpr int kOutputRetention = 1024;
inline constexpr int kPlay = 1025;
inline constexpr int kT2Low = 1026;
inline constexpr int kT2High = 1028;
inline constexpr int kP1BlockedByL1 = 1029;
inline constexpr int kCarriedThrough = 1030;  // hidden
inline constexpr int kP1PulseAfterClip = 1031;
inline constexpr int kReportT1Crossings = 1032;
inline constexpr int kReportT2Crossings = 1034;
inline constexpr int kGsmNetwork = 1037;
// Hidden controls without a function, in template order; nothing binds them.
inline constexpr int kUnusedBox1 = 1023;
inline constexpr int kUnusedBox2 = 1016;
inline constexpr int kUnusedBox3 = 1017;
inline constexpr int kUnusedEdit1 = 1018;
inline constexpr int kUnusedBox4 = 1015;
inline constexpr int kUnusedEdit2 = 1019;
inline constexpr int kUnusedEdit3 = 1020;
inline constexpr int kUnusedBox5 = 1027;
}  // namespace general_id

namespace sms_id {
inline constexpr int kL1Off = 1014;
inline constexpr int kL1On = 1015;
inline constexpr int kL2Off = 1016;
inline constexpr int kL2On = 1017;
inline constexpr int kReport = 1018;
inline constexpr int kCodesList = 1020;  // hidden, disabled button
// Hidden edits beside the hidden labels "Linia 6" to "Raport"; bound, but always empty.
inline constexpr int kHiddenLine6 = 1019;
inline constexpr int kHiddenLine7 = 1021;
inline constexpr int kHiddenLine8 = 1022;
inline constexpr int kHiddenLine9 = 1023;
inline constexpr int kHiddenLine10 = 1024;
inline constexpr int kHiddenReport = 1025;
}  // namespace sms_id

namespace reports_id {
inline constexpr int kReportPhone1 = 1022;
inline constexpr int kReportPhone2 = 1023;
inline constexpr int kReportPhone3 = 1024;
inline constexpr int kClipPhone1 = 1025;
inline constexpr int kClipPhone2 = 1026;
inline constexpr int kClipPhone3 = 1027;
inline constexpr int kControlPhone1 = 1028;
inline constexpr int kControlPhone2 = 1029;
inline constexpr int kControlPhone3 = 1030;
inline constexpr int kClipAnyNumber = 1031;
inline constexpr int kControlAnyNumber = 1032;
inline constexpr int kIgnoreInputsAtStart = 1038;
}  // namespace reports_id

namespace input_lines_id {
inline constexpr int kLines = 10;
inline constexpr int kColumns = 5;  // number 1, number 2, number 3, WL, WYL
inline constexpr int kFirst = 1022;

// The check box of line (1..10), column (0..4); the boxes follow each other line by line.
constexpr int Box(int line, int column) {
    return kFirst + kColumns * (line - 1) + column;
}
}  // namespace input_lines_id

namespace sms_codes_id {
inline constexpr int kList = 1021;
}  // namespace sms_codes_id

}  // namespace telikon
