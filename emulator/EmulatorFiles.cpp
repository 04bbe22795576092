/*
 * Converts the emulator's byte trace to and from text, and loads its starting memory from a
 * checked configuration file or a raw image. The loaders report failure as a message string rather
 * than by exception.
 */
#include "EmulatorFiles.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ConfigFile.h"
#include "Texts.h"

namespace telikon::emulator {

std::string FormatTrace(const std::vector<TraceEntry>& trace) {
    std::string text = "# time_us byte frame position\n";
    char line[64];
    for (const auto& entry : trace) {
        // Example: an entry of 1500 µs, byte 0x0A, frame 'R' and position 3 gives the line "1500
        // 0A R 3".
        std::snprintf(line, sizeof line, "%lld %02X %c %d\n", static_cast<long long>(entry.timeUs),
                      entry.byte, entry.frame, entry.position);
        text += line;
    }
    return text;
}

std::optional<std::vector<TraceEntry>> ParseTrace(std::string_view text) {
    std::vector<TraceEntry> trace;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        // Blank and comment lines are skipped, so the header FormatTrace writes reads back; text
        // with no entries gives an empty trace, not nothing.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        long long timeUs = 0;
        unsigned byte = 0;
        char frame = 0;
        int position = 0;
        char extra = 0;
        // The trailing %c catches extra text: five conversions mean junk after the position, fewer
        // than four a missing field, and either rejects the whole trace.
        if (std::sscanf(line.c_str(), "%lld %2x %c %d %c", &timeUs, &byte, &frame, &position,
                        &extra) != 4) {
            return std::nullopt;
        }
        trace.push_back({timeUs, static_cast<std::uint8_t>(byte), frame, position});
    }
    return trace;
}

std::string LoadConfigMemory(const std::filesystem::path& path, ConfigImage& memory) {
    const ReadStatus read = ReadConfigFile(path, memory);
    if (read.ok()) {
        return {};
    }
    return path.string() + ": " + read.reason();
}

std::string LoadRawMemory(const std::filesystem::path& path, ConfigImage& memory) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Format(Tr("%s: cannot open"), path.string());
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size is checked before copying, so on any failure memory is left as it was.
    if (bytes.size() != memory.size()) {
        return Format(Tr("%s: a memory image must be exactly %s bytes, this one has %s"),
                      path.string(), memory.size(), bytes.size());
    }
    std::memcpy(memory.data(), bytes.data(), memory.size());
    return {};
}

}  // namespace telikon::emulator
