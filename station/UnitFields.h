#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ConfigImage.h"

namespace telikon::station {

// Whether `column` names a field a units table may set (the names `telikon show --json` uses).
bool IsUnitField(std::string_view column);

// Checks `value` (UTF-8) by the editors' rules for `column` and stores it into `image`. On a bad
// value returns why, in plain words, and leaves the image as it was. An empty value keeps the
// image's own value.
std::optional<std::string> ApplyUnitField(ConfigImage& image, std::string_view column,
                                          std::string_view value);

}  // namespace telikon::station
