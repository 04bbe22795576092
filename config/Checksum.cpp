/*
 * Computes the 16-bit checksum of a configuration image with a 256-entry table that MakeTable
 * builds at compile time. ComputeImageChecksum feeds each byte before the checksum field through
 * UpdateImageChecksum, starting from 0. StoreImageChecksum writes the result high byte first into
 * the image's checksum field, and ImageChecksumMatches compares a fresh computation with what that
 * field holds.
 */
#include "Checksum.h"

#include <array>

#include "ImageLayout.h"

namespace telikon {
namespace {

constexpr std::uint16_t kPolynomial = 0x2001;  // reversed form, least significant bit first

// Entry i is the value a running checksum of i reaches after eight shift-and-XOR steps, which
// folds one whole byte in at once.
constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < table.size(); ++i) {
        std::uint16_t c = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1u) ? static_cast<std::uint16_t>((c >> 1) ^ kPolynomial)
                         : static_cast<std::uint16_t>(c >> 1);
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x3FC1 && kTable[128] == 0x2001 && kTable[255] == 0x1540);

}  // namespace

std::uint16_t UpdateImageChecksum(std::uint16_t running, std::uint8_t byte) {
    // The low byte of the running value XOR the input selects the entry, and the high byte shifts
    // down into it. For example, running 0 and byte 1 give kTable[1], 0x3FC1.
    return static_cast<std::uint16_t>(kTable[(running ^ byte) & 0xFFu] ^ (running >> 8));
}

std::uint16_t ComputeImageChecksum(const ConfigImage& image) {
    std::uint16_t running = 0;
    for (std::size_t i = 0; i < field::kChecksummedLength; ++i) {
        running = UpdateImageChecksum(running, image[i]);
    }
    return running;
}

void StoreImageChecksum(ConfigImage& image) {
    const std::uint16_t sum = ComputeImageChecksum(image);
    // High byte first: 0x3FC1 is stored as 0x3F, then 0xC1.
    image[field::kChecksumHigh] = static_cast<std::uint8_t>(sum >> 8);
    image[field::kChecksumLow] = static_cast<std::uint8_t>(sum & 0xFFu);
}

bool ImageChecksumMatches(const ConfigImage& image) {
    return ComputeImageChecksum(image) == StoredImageChecksum(image);
}

std::uint16_t StoredImageChecksum(const ConfigImage& image) {
    return static_cast<std::uint16_t>(image[field::kChecksumHigh] << 8 |
                                      image[field::kChecksumLow]);
}

}  // namespace telikon
