#include "EmulatorFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ConfigFile.h"

namespace telikon::emulator {

std::string FormatTrace(const std::vector<TraceEntry>& trace) {
    std::string text = "# time_us byte frame position\n";
    char line[64];
    for (const auto& entry : trace) {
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
        if (line.empty() || line[0] == '#') {
            continue;
        }
        long long timeUs = 0;
        unsigned byte = 0;
        char frame = 0;
        int position = 0;
        char extra = 0;
        if (std::sscanf(line.c_str(), "%lld %2x %c %d %c", &timeUs, &byte, &frame, &position,
                        &extra) != 4) {
            return std::nullopt;
        }
        trace.push_back({timeUs, static_cast<std::uint8_t>(byte), frame, position});
    }
    return trace;
}

std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
        return "cannot create " + temporary.string() + ": " + std::strerror(errno);
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(::fileno(file)) == 0 && ok;
    const int savedErrno = errno;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::filesystem::remove(temporary);
        return "cannot write " + temporary.string() + ": " + std::strerror(savedErrno);
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary);
        return "cannot rename " + temporary.string() + " to " + path.string() + ": " +
               error.message();
    }
    return {};
}

std::string LoadConfigMemory(const std::filesystem::path& path, ConfigImage& memory) {
    std::string reason;
    if (ReadConfigFile(path, memory, reason) == ReadResult::Accepted) {
        return {};
    }
    return path.string() + ": " + reason;
}

std::string LoadRawMemory(const std::filesystem::path& path, ConfigImage& memory) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return path.string() + ": cannot open";
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() != memory.size()) {
        return path.string() + ": a memory image must be exactly 1024 bytes, this one has " +
               std::to_string(bytes.size());
    }
    std::memcpy(memory.data(), bytes.data(), memory.size());
    return {};
}

}  // namespace telikon::emulator
