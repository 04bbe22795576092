#pragma once

// What a send leaves in a module, in one place for the link that sends, the station that checks
// the module afterwards and the tool that compares a module with a file.

#include <cstddef>
#include <optional>

#include "ConfigImage.h"
#include "ImageLayout.h"

namespace telikon {

// The module keeps its own values in bytes 4 and 5: a send always writes them as 0.
void ClearModuleSideBytes(ConfigImage& image);

// `image` as a send writes it: bytes 4 and 5 cleared.
ConfigImage ImageAsSent(ConfigImage image);

// The first offset in kSentAndReadBack where the two images differ; none when they agree there.
std::optional<std::size_t> FirstSentAndReadBackDifference(const ConfigImage& a,
                                                          const ConfigImage& b);

// Copies the bytes of kSentAndReadBack from `from` into `to`; the others stay.
void CopySentAndReadBack(const ConfigImage& from, ConfigImage& to);

}  // namespace telikon
