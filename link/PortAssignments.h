#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "AtomicFile.h"
#include "Status.h"

namespace telikon {

inline constexpr int kPortNumbers = 9;  // COM1..COM9

// The devices the user assigned to COM1..COM9, by their stable names where they have one, so
// that an adapter keeps its number when it is plugged into another socket. Empty: not assigned.
struct PortAssignments {
    std::array<std::string, kPortNumbers> devices;

    // Port n, 1..9.
    const std::string& For(int number) const { return devices.at(number - 1); }
    std::string& For(int number) { return devices.at(number - 1); }
    bool operator==(const PortAssignments&) const = default;
};

// Why the assignments could not be read. A missing file is no failure: nothing is assigned.
enum class AssignmentsError {
    None,
    Unreadable,  // the file exists but could not be read; it is left where it is
    Damaged,     // not what this program writes; moved aside to ports.json.bad
};
using AssignmentsStatus = Status<AssignmentsError>;

// False where the system numbers its ports itself and keeps no assignments of ours (Windows):
// there a port's COM number is changed in the system's own settings.
bool ComNumbersAssignable();

// ports.json in $XDG_CONFIG_HOME/telikon, else in ~/.config/telikon.
std::filesystem::path PortAssignmentsPath();

// Reads `path` into `assignments` (all empty on any failure). A damaged file is renamed to
// "<path>.bad" so that it is reported once and never lost.
AssignmentsStatus LoadPortAssignments(const std::filesystem::path& path,
                                      PortAssignments& assignments);

// Writes every assignment through the one atomic writer, creating the folder when needed.
WriteStatus SavePortAssignments(const std::filesystem::path& path,
                                const PortAssignments& assignments);

// Where a damaged or unreadable assignments file is told when the reader is PortForNumber, which
// has nobody to tell: the tool writes it to standard error, the window shows it in its own words.
// Without a receiver it is dropped (a damaged file is kept aside all the same).
using AssignmentsProblemReceiver =
    std::function<void(const std::filesystem::path& path, const AssignmentsStatus& status)>;
void SetAssignmentsProblemReceiver(AssignmentsProblemReceiver receiver);

// The assignments in PortAssignmentsPath(); a problem goes to the receiver.
PortAssignments CurrentPortAssignments();

}  // namespace telikon
