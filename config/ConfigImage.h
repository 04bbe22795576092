#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace telikon {

// The whole configuration of one module: byte k is byte k of the module's configuration memory.
inline constexpr std::size_t kImageSize = 1024;
using ConfigImage = std::array<std::uint8_t, kImageSize>;

// Sets every byte to 0, the state of a fresh configuration.
inline void ClearImage(ConfigImage& image) {
    image.fill(0);
}

}  // namespace telikon
