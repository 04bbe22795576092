// Reading configuration files: any bytes, of any length, must decode without a fault, and the
// result must agree with what a save produces.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "Checksum.h"
#include "ConfigFile.h"
#include "FileKey.h"

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace telikon;
    const std::span<const std::uint8_t> input(data, size);

    // The input as the bytes of a file.
    ConfigImage image;
    image.fill(0xA5);
    const ConfigImage before = image;
    if (DecodeConfigFile(input, image) == ReadResult::Rejected) {
        Require(image == before, "a rejected file changed the image");
    } else {
        Require(ImageChecksumMatches(image), "an accepted image fails its checksum");
        const ConfigFileBytes again = ScrambleImage(image);
        for (std::size_t i = 0; i < kImageSize; ++i) {
            Require(again[i] == (i < size ? data[i] : 0xFF), "accepted image differs from file");
        }
    }

    // The input as an image that is saved and read back, whole and cut short.
    ConfigImage source{};
    std::copy_n(data, std::min(size, kImageSize), source.begin());
    StoreImageChecksum(source);
    const ConfigFileBytes file = ScrambleImage(source);
    ConfigImage back{};
    Require(DecodeConfigFile(file, back) == ReadResult::Accepted && back == source,
            "a saved image does not read back");
    const std::size_t cut = size % (kImageSize + 1);
    ConfigImage shortened = source;
    for (std::size_t i = cut; i < kImageSize; ++i) {
        shortened[i] = static_cast<std::uint8_t>(0xFF ^ kFileKey[i]);
    }
    const bool accepted =
        DecodeConfigFile(std::span(file.data(), cut), back) == ReadResult::Accepted;
    Require(accepted == ImageChecksumMatches(shortened), "a short file is judged wrongly");
    Require(!accepted || back == shortened, "missing bytes did not read as 0xFF");
    return 0;
}
