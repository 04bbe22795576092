#pragma once

#include <array>
#include <cstddef>

namespace telikon::station_ids {

// The most ports one station window shows: one row of the setup and one tile each.
inline constexpr std::size_t kMaxPorts = 16;

namespace detail {
constexpr std::array<int, kMaxPorts> Run(int first) {
    std::array<int, kMaxPorts> ids{};
    for (std::size_t i = 0; i < kMaxPorts; ++i) {
        ids[i] = first + static_cast<int>(i);
    }
    return ids;
}
}  // namespace detail

// The job's setup.
inline constexpr int kOpenJobButton = 1200;
inline constexpr int kSaveJobButton = 1201;
inline constexpr int kTemplateEdit = 1202;  // read-only: chosen with its button
inline constexpr int kTemplateButton = 1203;
inline constexpr int kTableEdit = 1204;  // read-only: chosen with its button
inline constexpr int kTableButton = 1205;
inline constexpr int kEncodingLabel = 1206;
inline constexpr int kUnitCountLabel = 1207;
inline constexpr int kJournalEdit = 1208;  // a file, or a postgresql:// URI typed in
inline constexpr int kJournalButton = 1209;
inline constexpr int kStationNameEdit = 1210;
inline constexpr int kRefreshPortsButton = 1211;
inline constexpr int kProblemsPane = 1212;
// Row n of the port list: whether the port is used, and its slot label.
inline constexpr std::array<int, kMaxPorts> kPortChecks = detail::Run(1220);
inline constexpr std::array<int, kMaxPorts> kSlotEdits = detail::Run(1240);

// The run's buttons.
inline constexpr int kStartButton = 1260;
inline constexpr int kFinishCurrentButton = 1261;  // "Zakończ po bieżących"
inline constexpr int kInterruptButton = 1262;      // "Przerwij"
inline constexpr int kRetryFailedButton = 1263;    // "Powtórz nieudane"
inline constexpr int kSoundCheck = 1264;
// "Raport": the batch's report page from the journal, opened in the browser; the line at the
// window's foot says while it is being written and where it went.
inline constexpr int kReportButton = 1265;
inline constexpr int kReportStatusLabel = 1266;

// The journal's password box (PasswordDialogTemplate): what is asked, naming the role and server,
// and the edit that shows no character typed.
inline constexpr int kPasswordPrompt = 1270;
inline constexpr int kPasswordEdit = 1271;

// The tallies across the top, in large type, and the run's times.
inline constexpr int kProgrammedTally = 1300;
inline constexpr int kFailedTally = 1301;
inline constexpr int kLeftTally = 1302;
inline constexpr int kInHandTally = 1303;
inline constexpr int kRateLabel = 1304;
inline constexpr int kElapsedLabel = 1305;
inline constexpr int kExpectedEndLabel = 1306;
inline constexpr int kOtherStationsPane = 1307;

// Tile n: its frame (a group box captioned with the slot label; the tile's accessible element),
// the device, the unit, the phase, the progress through the unit and the verdict.
inline constexpr std::array<int, kMaxPorts> kTileFrames = detail::Run(1400);
inline constexpr std::array<int, kMaxPorts> kTileDevices = detail::Run(1420);
inline constexpr std::array<int, kMaxPorts> kTileUnits = detail::Run(1440);
inline constexpr std::array<int, kMaxPorts> kTilePhases = detail::Run(1460);
inline constexpr std::array<int, kMaxPorts> kTileProgress = detail::Run(1480);
inline constexpr std::array<int, kMaxPorts> kTileVerdicts = detail::Run(1500);

}  // namespace telikon::station_ids
