#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "ConfigFile.h"

namespace telikon {

// The part of ReadConfigFile that is the operating system's: reads the start of the regular file
// at `path` into `buffer` (up to its size) and sets `count` to the bytes read. Anything but a
// regular file is NotOpened without being opened, as ReadConfigFile promises; Rejected is never
// returned. One definition per operating system.
ReadStatus ReadRegularFileStart(const std::filesystem::path& path, std::span<std::uint8_t> buffer,
                                std::size_t& count);

}  // namespace telikon
