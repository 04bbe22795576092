/*
 * Reads and writes the COM assignments as a JSON object that maps "COM1".."COM9" to absolute
 * device paths. LoadPortAssignments reads a bounded amount from a regular file and parses it. On
 * any Damaged result it clears the assignments and renames the file to "<path>.bad"; an unreadable
 * file stays where it is. CurrentPortAssignments loads from the fixed path and passes any problem
 * to a process-wide receiver, which SetAssignmentsProblemReceiver replaces under a mutex. Saving
 * writes only non-empty entries.
 */
#include "PortAssignments.h"
#include "PortName.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <system_error>

#include "PosixFileDescriptor.h"
#include "Texts.h"

namespace telikon {

namespace {

// Far more than nine paths; anything bigger is no file of ours.
constexpr std::size_t kMaxFileSize = 64 * 1024;

// Guards the receiver, which SetAssignmentsProblemReceiver and CurrentPortAssignments reach from
// any thread.
std::mutex receiverMutex;
AssignmentsProblemReceiver& Receiver() {
    static AssignmentsProblemReceiver receiver;
    return receiver;
}

std::filesystem::path HomeFolder() {
    // HOME counts only when absolute, then the password database. Failing both, the path is empty
    // and ports.json ends up relative to the current folder.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return home;
    }
    if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) {
        return user->pw_dir;
    }
    return {};
}

// Reads at most kMaxFileSize + 1 bytes of a regular file. A FIFO or a device under that name
// would block or misbehave, so the kind is checked on the open descriptor before reading.
AssignmentsStatus ReadSmallFile(const std::filesystem::path& path, std::string& text,
                                bool& missing) {
    missing = false;
    // O_NONBLOCK keeps a FIFO without a writer from blocking the open; O_NOCTTY keeps a terminal
    // under this name from becoming ours.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // A missing file is success with `missing` set, so the caller skips parsing and keeps
        // everything unassigned.
        if (errno == ENOENT) {
            missing = true;
            return {};
        }
        return {AssignmentsError::Unreadable, ErrnoText(errno)};
    }
    struct stat info {};
    // Something other than a regular file counts as Damaged, so it is moved aside like bad
    // content.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {AssignmentsError::Damaged, Tr("not a regular file")};
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return {AssignmentsError::Unreadable, ErrnoText(error)};
        }
        // The limit is checked before each append, so text can pass kMaxFileSize by at most one
        // buffer. That is enough for Parse to reject it as too large without reading the rest.
        if (got == 0 || text.size() > kMaxFileSize) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return {};
}

AssignmentsStatus Parse(const std::string& text, PortAssignments& assignments) {
    if (text.size() > kMaxFileSize) {
        return {AssignmentsError::Damaged, Tr("too large")};
    }
    // The third argument turns off exceptions; a syntax error yields a discarded value instead.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        return {AssignmentsError::Damaged, Tr("not a JSON object")};
    }
    for (int n = 1; n <= kPortNumbers; ++n) {
        const std::string key = ComPortName(n);
        const auto found = document.find(key);
        // A missing key or null means unassigned; keys other than COM1..COM9 are ignored.
        if (found == document.end() || found->is_null()) {
            continue;
        }
        // One bad entry, for example "COM3": "ttyUSB0", makes the whole file Damaged, not just
        // that port.
        if (!found->is_string() || found->get<std::string>().empty() ||
            found->get<std::string>().front() != '/') {
            return {AssignmentsError::Damaged, Format(Tr("%s is not a device path"), key)};
        }
        assignments.For(n) = found->get<std::string>();
    }
    return {};
}

}  // namespace

bool ComNumbersAssignable() {
    return true;
}

std::filesystem::path PortAssignmentsPath() {
    std::filesystem::path folder;
    // A relative value is no valid setting and would depend on the current folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        folder = config;
    } else {
        folder = HomeFolder() / ".config";
    }
    return folder / "telikon" / "ports.json";
}

AssignmentsStatus LoadPortAssignments(const std::filesystem::path& path,
                                      PortAssignments& assignments) {
    // Cleared first so that the caller's earlier contents never survive a failed load.
    assignments = {};
    std::string text;
    bool missing = false;
    AssignmentsStatus status = ReadSmallFile(path, text, missing);
    if (status.ok() && !missing) {
        status = Parse(text, assignments);
    }
    // Success and Unreadable return here; only Damaged goes on to the rename.
    if (status.code() != AssignmentsError::Damaged) {
        return status;
    }
    // Parse may have filled earlier ports before failing on a later one, so all are cleared again.
    assignments = {};
    // rename() replaces an older .bad (or a link by that name) and never writes through it.
    std::filesystem::path aside = path;
    aside += ".bad";
    std::error_code error;
    // If the rename fails the file stays in place and will be reported again on the next load.
    std::filesystem::rename(path, aside, error);
    if (error) {
        return {AssignmentsError::Damaged,
                Format(Tr("%s: damaged (%s), ignored; it could not be moved aside: %s"),
                       path.string(), status.reason(), error.message())};
    }
    return {AssignmentsError::Damaged, Format(Tr("%s: damaged (%s), ignored; kept as %s"),
                                              path.string(), status.reason(), aside.string())};
}

WriteStatus SavePortAssignments(const std::filesystem::path& path,
                                const PortAssignments& assignments) {
    nlohmann::json document = nlohmann::json::object();
    for (int n = 1; n <= kPortNumbers; ++n) {
        // Unassigned ports are left out of the file, which Parse reads back as empty.
        if (!assignments.For(n).empty()) {
            document[ComPortName(n)] = assignments.For(n);
        }
    }
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // Two-space indentation and a final newline.
    const std::string text = document.dump(2) + "\n";
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void SetAssignmentsProblemReceiver(AssignmentsProblemReceiver receiver) {
    const std::lock_guard lock(receiverMutex);
    Receiver() = std::move(receiver);
}

// Reads the file on every call; the result is all empty on any failure.
PortAssignments CurrentPortAssignments() {
    PortAssignments assignments;
    const std::filesystem::path path = PortAssignmentsPath();
    const AssignmentsStatus status = LoadPortAssignments(path, assignments);
    if (!status.ok()) {
        AssignmentsProblemReceiver receiver;
        {
            const std::lock_guard lock(receiverMutex);
            // Copied under the lock and called outside it, so a receiver may itself call
            // SetAssignmentsProblemReceiver without deadlocking.
            receiver = Receiver();
        }
        if (receiver) {
            receiver(path, status);
        }
    }
    return assignments;
}

}  // namespace telikon
