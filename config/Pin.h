#pragma once

#include <string>
#include <string_view>

#include "ConfigImage.h"

namespace telikon {

// The PIN as the editors show it: the ASCII digits at the start of the field, at most four.
std::string DecodePin(const ConfigImage& image);

// Stores `digits` (checked by the caller, at most four are taken) as the editors store them: a
// shorter PIN is ended by a byte 0 and the bytes after that keep their values.
void StorePin(ConfigImage& image, std::string_view digits);

}  // namespace telikon
