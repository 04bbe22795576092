#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "ConfigImage.h"

namespace telikon {

enum class ReadResult { NotOpened, Rejected, Accepted };

// Reads a .tkn file into the image. The image changes only on Accepted: a file that fails the
// checksum is reported as Rejected and the configuration in memory is kept.
// Missing bytes of a short file read as 0xFF; bytes after the first 1024 are ignored.
ReadResult ReadConfigFile(const std::filesystem::path& path, ConfigImage& image);

struct WriteOutcome {
    bool ok = false;
    std::string error;  // why it failed, in plain words; empty on success
};

// Stores the checksum into image bytes 1022..1023 and writes the scrambled image. The file is
// written to a temporary file in the same folder, flushed to disk and renamed over the target,
// so a failed save never leaves a truncated file where a good one was.
WriteOutcome WriteConfigFile(const std::filesystem::path& path, ConfigImage& image);

// The start-up file name from the argument text (the command line after the program's name):
// "default.tkn" when empty, otherwise the first 1023 characters with every double quote dropped.
std::string StartupFileName(std::string_view argumentText);

}  // namespace telikon
