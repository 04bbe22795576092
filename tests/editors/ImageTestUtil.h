/*
 * Test helpers for config images: a noisy image built from a fixed seed, the set of offsets where
 * two images differ, and a closed range of offsets to check such a set against with
 * std::ranges::includes.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <set>

#include "ConfigImage.h"

namespace telikon::test {

// An image full of arbitrary bytes, the same for every run.
inline ConfigImage NoisyImage(unsigned seed = 20261212) {
    std::mt19937 random(seed);
    ConfigImage image{};
    for (auto& byte : image) {
        // Only the low 8 bits of each draw are kept.
        byte = static_cast<std::uint8_t>(random());
    }
    return image;
}

inline std::set<std::size_t> ChangedOffsets(const ConfigImage& before, const ConfigImage& after) {
    std::set<std::size_t> changed;
    for (std::size_t k = 0; k < before.size(); ++k) {
        if (before[k] != after[k]) {
            changed.insert(k);
        }
    }
    return changed;
}

inline std::set<std::size_t> Offsets(std::size_t first, std::size_t last) {
    std::set<std::size_t> offsets;
    for (std::size_t k = first; k <= last; ++k) {
        offsets.insert(k);
    }
    return offsets;
}

}  // namespace telikon::test
