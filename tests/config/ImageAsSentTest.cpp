#include <gtest/gtest.h>

#include <optional>

#include "ImageAsSent.h"

namespace telikon {
namespace {

bool In(const auto& ranges, std::size_t byte) {
    for (const ByteRange& range : ranges) {
        if (byte >= range.offset && byte < range.end()) {
            return true;
        }
    }
    return false;
}

TEST(ImageAsSent, ReadBackCoversExactlyTheBytesBothWriteAndReadReach) {
    for (std::size_t byte = 0; byte < kImageSize; ++byte) {
        EXPECT_EQ(In(kSentAndReadBack, byte), In(kWriteRanges, byte) && In(kReadRanges, byte))
            << byte;
    }
    for (std::size_t i = 1; i < kSentAndReadBack.size(); ++i) {
        EXPECT_LE(kSentAndReadBack[i - 1].end(), kSentAndReadBack[i].offset);
    }
}

TEST(ImageAsSent, OnlyBytesTheReadBackCoversCountAsDifferent) {
    ConfigImage sent{};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    const ConfigImage asSent = ImageAsSent(sent);
    EXPECT_EQ(asSent[4], 0);
    EXPECT_EQ(asSent[5], 0);
    EXPECT_EQ(asSent[3], sent[3]);
    EXPECT_EQ(asSent[6], sent[6]);

    // The module's own bytes 0..2, the gap 249..479 and the read's tail 512..521 are never
    // written: they cannot differ from what was sent.
    const std::vector<std::pair<std::size_t, std::optional<std::size_t>>> cases{
        {2, std::nullopt},   {3, 3},     {4, 4},     {248, 248},          {249, std::nullopt},
        {480, std::nullopt}, {490, 490}, {511, 511}, {512, std::nullopt}, {1023, std::nullopt},
    };
    for (const auto& [changed, found] : cases) {
        ConfigImage module = asSent;
        module[changed] ^= 0x5A;
        EXPECT_EQ(FirstSentAndReadBackDifference(module, asSent), found) << changed;

        // Laying the module over the image brings over the covered bytes and no other.
        ConfigImage laid = asSent;
        CopySentAndReadBack(module, laid);
        EXPECT_EQ(laid[changed] != asSent[changed], found.has_value()) << changed;
    }
}

}  // namespace
}  // namespace telikon
