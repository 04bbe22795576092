#pragma once

#include <cstdint>

#include "ConfigImage.h"

namespace telikon {

// CRC-16, reflected polynomial 0x2001, start value 0, no final XOR.
// Advances a running checksum by one byte.
std::uint16_t UpdateImageChecksum(std::uint16_t running, std::uint8_t byte);

// Checksum over image bytes 0..1021.
std::uint16_t ComputeImageChecksum(const ConfigImage& image);

// Stores the checksum in bytes 1022 (high) and 1023 (low).
void StoreImageChecksum(ConfigImage& image);

// The checksum held in bytes 1022 (high) and 1023 (low).
std::uint16_t StoredImageChecksum(const ConfigImage& image);

// True when bytes 1022..1023 hold the checksum of bytes 0..1021.
bool ImageChecksumMatches(const ConfigImage& image);

}  // namespace telikon
