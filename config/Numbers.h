#pragma once

// How the image stores its whole numbers, beside the PIN and SMS text codecs. The field
// catalogue names which field uses which; these only know the bytes.

#include <cstdint>

namespace telikon {

// One byte read as two's complement (the thermostat thresholds, degrees Celsius).
int DecodeSignedByte(std::uint8_t stored);
// `value` must lie in -128..127.
std::uint8_t EncodeSignedByte(int value);

// Two bytes, the low one first (the report period, minutes).
int DecodeWordLowFirst(const std::uint8_t* bytes);
// `value` must lie in 0..65535.
void EncodeWordLowFirst(int value, std::uint8_t* bytes);

}  // namespace telikon
