#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigImage.h"
#include "ModuleEmulator.h"

namespace telikon::emulator {

// The trace as text, one received byte a line: "<µs> <hex byte> <frame> <position>", after a
// comment line that names the columns.
std::string FormatTrace(const std::vector<TraceEntry>& trace);

// Reads what FormatTrace wrote; nothing when a line is malformed.
std::optional<std::vector<TraceEntry>> ParseTrace(std::string_view text);

// The emulator's starting memory: a .tkn file (must pass its checksum) or a raw image of
// exactly 1024 bytes. Returns an empty string on success, else why it failed.
std::string LoadConfigMemory(const std::filesystem::path& path, ConfigImage& memory);
std::string LoadRawMemory(const std::filesystem::path& path, ConfigImage& memory);

}  // namespace telikon::emulator
