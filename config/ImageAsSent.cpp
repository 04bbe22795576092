/*
 * Models what a send leaves in a module. ImageAsSent works on its own copy and zeroes
 * kModuleSideBytes. The other two functions walk only kSentAndReadBack, the bytes a send writes
 * and a read returns.
 */
#include "ImageAsSent.h"

#include <algorithm>

namespace telikon {

void ClearModuleSideBytes(ConfigImage& image) {
    std::fill_n(image.begin() + field::kModuleSideBytes.offset, field::kModuleSideBytes.length, 0);
}

ConfigImage ImageAsSent(ConfigImage image) {
    ClearModuleSideBytes(image);
    return image;
}

std::optional<std::size_t> FirstSentAndReadBackDifference(const ConfigImage& a,
                                                          const ConfigImage& b) {
    // The ranges lie in address order, so the first difference found is the lowest differing
    // offset.
    for (const ByteRange& range : kSentAndReadBack) {
        for (std::size_t i = range.offset; i < range.end(); ++i) {
            if (a[i] != b[i]) {
                return i;
            }
        }
    }
    return std::nullopt;
}

void CopySentAndReadBack(const ConfigImage& from, ConfigImage& to) {
    for (const ByteRange& range : kSentAndReadBack) {
        std::copy_n(from.begin() + range.offset, range.length, to.begin() + range.offset);
    }
}

}  // namespace telikon
