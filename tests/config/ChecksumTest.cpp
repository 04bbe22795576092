/*
 * Checks the table-driven image checksum against a bitwise reference and against known single-byte
 * results. It also checks which bytes the checksum covers and that it is stored high byte first.
 * The reference, BitwiseChecksum, shares no code with the function under test, so an error in the
 * table would show up as a mismatch.
 */
#include <gtest/gtest.h>

#include <random>

#include "Checksum.h"
#include "ImageLayout.h"

namespace telikon {
namespace {

// The checksum computed bit by bit, without a table, to check the table-driven one.
std::uint16_t BitwiseChecksum(const ConfigImage& image) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < field::kChecksummedLength; ++i) {
        crc ^= image[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x2001) : crc >> 1;
        }
    }
    return crc;
}

TEST(ChecksumTest, SingleBytesFromZeroGiveTheKnownTableEntries) {
    EXPECT_EQ(UpdateImageChecksum(0, 0x01), 0x3FC1);
    EXPECT_EQ(UpdateImageChecksum(0, 0x80), 0x2001);
    EXPECT_EQ(UpdateImageChecksum(0, 0xFF), 0x1540);
}

// A zero byte XORed into a zero sum stays zero through every shift, so the sum is 0. The stored
// checksum bytes are also 0, so the image matches.
TEST(ChecksumTest, AllZeroImagePasses) {
    ConfigImage image{};
    EXPECT_EQ(ComputeImageChecksum(image), 0);
    EXPECT_TRUE(ImageChecksumMatches(image));
}

TEST(ChecksumTest, MatchesBitwiseDefinitionAndCoversOnlyBytes0To1021) {
    std::mt19937 random(1234);
    for (int round = 0; round < 20; ++round) {
        ConfigImage image;
        for (auto& byte : image) {
            byte = static_cast<std::uint8_t>(random());
        }
        const std::uint16_t sum = ComputeImageChecksum(image);
        EXPECT_EQ(sum, BitwiseChecksum(image));
        // Flipping a checksum byte must leave the sum unchanged. Flipping the last covered byte
        // must change it, which pins both ends of the covered range.
        image[field::kChecksumHigh] ^= 0xFF;  // the checksum bytes themselves are not covered
        EXPECT_EQ(ComputeImageChecksum(image), sum);
        image[field::kChecksummedLength - 1] ^= 0x01;
        EXPECT_NE(ComputeImageChecksum(image), sum);
    }
}

TEST(ChecksumTest, StoresHighByteFirst) {
    ConfigImage image{};
    image[0] = 0x01;
    StoreImageChecksum(image);
    const std::uint16_t sum = BitwiseChecksum(image);
    EXPECT_EQ(image[field::kChecksumHigh], sum >> 8);
    EXPECT_EQ(image[field::kChecksumLow], sum & 0xFF);
    EXPECT_TRUE(ImageChecksumMatches(image));

    // Arbitrary stored bytes show that StoredImageChecksum reads the high byte first. The test
    // relies on 0x1234 differing from this image's real sum.
    image[field::kChecksumHigh] = 0x12;
    image[field::kChecksumLow] = 0x34;
    EXPECT_EQ(StoredImageChecksum(image), 0x1234);
    EXPECT_FALSE(ImageChecksumMatches(image));
}

}  // namespace
}  // namespace telikon
