#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "Status.h"

namespace telikon {

// Why a file could not be written. The reason text says it in plain words.
enum class WriteError {
    None,
    BadTarget,     // no file name, a directory, or something that is not a regular file
    AccessDenied,  // the file or its folder may not be written
    Failed,        // creating, writing, flushing or renaming failed (a full disk, a lost device)
};
using WriteStatus = Status<WriteError>;

// Replaces the file at `path` with exactly `bytes`, or leaves it as it was.
//
// The bytes go to a fresh temporary file beside the target (created exclusively, never through
// an existing name or link), are flushed to disk and renamed over the target; the folder is then
// flushed too. An existing target keeps its permissions. A target that is a symbolic link is
// replaced by the new file; the file it pointed to is not touched. On failure the temporary file
// is removed and the old target is left as it was.
WriteStatus WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);

}  // namespace telikon
