// Late replies on a real line: a module that answers a block read after the console has given
// up on it leaves that reply, or its tail, on the line while the next try runs. Whatever the
// delays, a read or a send may fail, but it must never succeed with bytes the module does not
// hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "ImageLayout.h"
#include "LinkRig.h"
#include "ModuleOperations.h"

namespace telikon {
namespace {

using testing::FakeModule;
using testing::ModuleRig;

constexpr std::int64_t kByteTimeUs = 8333;  // 1200 baud
constexpr int kScenarios = 150;

// A module at line speed whose block-read replies come late now and then, by 0 to 3 s.
struct LateModuleBench : ModuleRig {
    explicit LateModuleBench(unsigned seed) : random(seed) {
        for (auto& byte : module.memory) {
            byte = static_cast<std::uint8_t>(random());
        }
        module.byteTimeUs = kByteTimeUs;
        module.replyDelayUs = [this](const FakeModule::Frame& frame) -> std::int64_t {
            if (frame.command != FakeModule::Command::Read) {
                return 0;
            }
            std::bernoulli_distribution late(0.3);
            std::uniform_int_distribution<std::int64_t> delay(0, 3'000'000);
            return late(random) ? delay(random) : 0;
        };
    }

    std::mt19937 random;
};

TEST(LateReplies, AReadNeverSucceedsWithBytesTheModuleDoesNotHold) {
    int succeeded = 0;
    for (int seed = 0; seed < kScenarios; ++seed) {
        SCOPED_TRACE(seed);
        LateModuleBench bench(static_cast<unsigned>(seed));
        const ModuleRead read =
            ReadConfiguration(bench.link, ConfigImage{}, bench.port, bench.events);
        if (!read.result.ok()) {
            continue;
        }
        ++succeeded;
        for (const ByteRange& range : kReadRanges) {
            ASSERT_TRUE(std::equal(read.image.begin() + range.offset,
                                   read.image.begin() + range.offset + range.length,
                                   bench.module.memory.begin() + range.offset))
                << "block at " << range.offset;
        }
    }
    // Late replies are retried: most reads still get through.
    EXPECT_GT(succeeded, kScenarios / 2);
}

TEST(LateReplies, ASendNeverSucceedsUnlessTheModuleHoldsTheImage) {
    int succeeded = 0;
    for (int seed = 0; seed < kScenarios; ++seed) {
        SCOPED_TRACE(seed);
        LateModuleBench bench(static_cast<unsigned>(seed) + 10'000);
        // Some writes are lost as well, so a read-back of old memory would be a wrong success.
        bench.module.storeWrite = [&bench](const FakeModule::Frame&) {
            return std::bernoulli_distribution(0.7)(bench.random);
        };
        ConfigImage image{};
        for (auto& byte : image) {
            byte = static_cast<std::uint8_t>(bench.random());
        }
        if (!SendConfiguration(bench.link, image, bench.port, bench.events).ok()) {
            continue;
        }
        ++succeeded;
        for (const ByteRange& range : kWriteRanges) {
            ASSERT_TRUE(std::equal(image.begin() + range.offset,
                                   image.begin() + range.offset + range.length,
                                   bench.module.memory.begin() + range.offset))
                << "block at " << range.offset;
        }
    }
    EXPECT_GT(succeeded, 0);
}

}  // namespace
}  // namespace telikon
