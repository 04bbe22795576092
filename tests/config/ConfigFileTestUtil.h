/*
 * Helpers shared by the configuration file tests. They build images from a seed, produce the exact
 * bytes a saved file would hold, and check what a test folder contains afterwards.
 */
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Checksum.h"
#include "ConfigFile.h"
#include "TempDir.h"

namespace telikon::test {

inline ConfigImage RandomImage(unsigned seed) {
    // The same seed always gives the same image, because each byte takes the low 8 bits of one
    // mt19937 output.
    std::mt19937 random(seed);
    ConfigImage image;
    for (auto& byte : image) {
        byte = static_cast<std::uint8_t>(random());
    }
    return image;
}

// The image is taken by value, so the caller's copy keeps its own checksum bytes. The result is
// the checksum stored, then the whole image scrambled.
inline std::vector<std::uint8_t> FileBytesOf(ConfigImage image) {
    StoreImageChecksum(image);
    const ConfigFileBytes bytes = ScrambleImage(image);
    return {bytes.begin(), bytes.end()};
}

// True only when the folder holds exactly one entry with that name, which catches temporary files
// left behind.
inline bool OnlyFileInFolder(const TempDir& dir, const std::string& name) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    return names == std::vector<std::string>{name};
}

}  // namespace telikon::test
