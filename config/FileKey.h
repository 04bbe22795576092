#pragma once

#include <array>
#include <cstdint>

#include "ConfigImage.h"

namespace telikon {

// The fixed table that scrambles a configuration file: file byte i = image byte i XOR key byte i.
// Files can be exchanged only between programs that use this same table, so it never changes.
extern const std::array<std::uint8_t, kImageSize> kFileKey;

}  // namespace telikon
