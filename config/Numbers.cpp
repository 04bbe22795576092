/*
 * Encodes and decodes the image's whole numbers: one byte as two's complement, or two bytes low
 * one first; the encoders keep only the bits that fit.
 */
#include "Numbers.h"

namespace telikon {

int DecodeSignedByte(std::uint8_t stored) {
    return static_cast<std::int8_t>(stored);
}

std::uint8_t EncodeSignedByte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

int DecodeWordLowFirst(const std::uint8_t* bytes) {
    // Bytes 0x3C, 0x00 give 60.
    return bytes[0] + 256 * bytes[1];
}

void EncodeWordLowFirst(int value, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(value & 0xFF);
    bytes[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace telikon
