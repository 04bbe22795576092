#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "AtomicFile.h"
#include "ConfigImage.h"
#include "Status.h"

namespace telikon {

// What became of reading a configuration file.
enum class ReadResult {
    Accepted,   // the image now holds the file's configuration
    NotOpened,  // no such file, no permission, or not a regular file
    Rejected,   // read, but its checksum does not match: not a configuration file
};
using ReadStatus = Status<ReadResult>;

// Reads a .tkn file into the image. The image changes only on Accepted: a file that fails the
// checksum is reported as Rejected and the configuration in memory is kept. Missing bytes of a
// short file read as 0xFF; bytes after the first 1024 are ignored. The reason says why in plain
// words ("No such file or directory", "is a directory", "checksum does not match", ...).
// Anything but a regular file (a directory, a pipe, a device) is NotOpened without being opened:
// opening a device can act on it.
ReadStatus ReadConfigFile(const std::filesystem::path& path, ConfigImage& image);

// The core of ReadConfigFile, on the bytes read from a file (any number of them): missing bytes
// count as 0xFF, bytes after the first 1024 are ignored. Returns Accepted or Rejected; the image
// changes only on Accepted.
ReadResult DecodeConfigFile(std::span<const std::uint8_t> fileBytes, ConfigImage& image);

// The 1024 file bytes of the image as it stands (the checksum bytes are taken as they are).
using ConfigFileBytes = std::array<std::uint8_t, kImageSize>;
ConfigFileBytes ScrambleImage(const ConfigImage& image);

// Stores the checksum into image bytes 1022..1023 and writes the scrambled image with
// WriteFileAtomically, so a failed save never leaves a truncated file where a good one was, and
// a symbolic link in the file's place is replaced, not written through.
WriteStatus WriteConfigFile(const std::filesystem::path& path, ConfigImage& image);

// The start-up file name from the argument text (the command line after the program's name):
// "default.tkn" when empty, otherwise the first 1023 characters with every double quote dropped.
std::string StartupFileName(std::string_view argumentText);

// The argument text on POSIX: the program's arguments after its name, joined by single blanks.
std::string ArgumentText(int argc, const char* const* argv);

}  // namespace telikon
