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
// flushed too. An existing target keeps its permissions. On failure the temporary file is removed
// and the old target is left as it was.
//
// On both systems the file a link points to is never written. What happens to the link differs:
// - POSIX: a symbolic link in the target's place is replaced by the new file, as rename() does
//   with any name. Following it instead would write wherever it points, which is no place the
//   user chose in the save.
// - Windows: a reparse point in the target's place is refused (BadTarget, "is a link, not a
//   regular file"). It may be a junction or a mount point the user made on purpose, or a link
//   that needs rights to make again which the user lacks; refusing loses nothing, and the user
//   can save under another name.
WriteStatus WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);

}  // namespace telikon
