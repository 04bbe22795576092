/*
 * Tests the input lines and reports editors by passing a ConfigImage through the shared helpers,
 * which load a form, show its values, apply an edit, take the values back and store them. The
 * tests pin down which bit of which byte each checkbox owns. They also check that OK rewrites each
 * flag byte whole, so only box bits remain. Lines with no visible boxes must carry their bits
 * through repeated confirmations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "FormTestUtil.h"
#include "ImageLayout.h"
#include "ImageTestUtil.h"
#include "InputLinesForm.h"
#include "ReportsForm.h"

namespace telikon {
namespace {

using test::ChangedOffsets;

// The flag editors have nothing to refuse: OK always stores.
template <typename Form, typename Edit>
void EditAndConfirm(ConfigImage& image, Edit edit) {
    // Forms that cannot refuse input: any failure the shared helper returns stops the test.
    ASSERT_FALSE(test::EditAndConfirm<Form>(image, edit));
}

using test::Reopen;

// Confirms exactly what was loaded, so any change to the image comes from the load-and-store round
// trip alone.
auto Unchanged = [](ControlValues&) {};

TEST(InputLinesForm, LoadsTheFiveBitsOfALine) {
    ConfigImage image{};
    image[490] = 0x35;
    const ControlValues shown = Reopen<InputLinesForm>(image);
    EXPECT_TRUE(shown.checks.at(1025));   // WL
    EXPECT_TRUE(shown.checks.at(1026));   // WYL
    EXPECT_TRUE(shown.checks.at(1022));   // number 1
    EXPECT_FALSE(shown.checks.at(1023));  // number 2
    EXPECT_TRUE(shown.checks.at(1024));   // number 3
    // Ten lines of five boxes give 50 checks, and the hidden lines are included.
    EXPECT_EQ(shown.checks.size(), 50u);
}

TEST(InputLinesForm, OkRewritesAllTenBytesKeepingOnlyTheirFiveBits) {
    ConfigImage image = test::NoisyImage();
    const ConfigImage before = image;
    EditAndConfirm<InputLinesForm>(image, Unchanged);
    for (int line = 1; line <= 10; ++line) {
        const std::size_t offset = field::InputLineOffset(line);
        // 0x37 is the union of the five column bits, so 0x08, 0x40 and 0x80 are cleared on every
        // line.
        EXPECT_EQ(image[offset], before[offset] & 0x37) << line;
    }
    // Only the ten line bytes may differ. Both sets are ordered, as std::ranges::includes
    // requires.
    EXPECT_TRUE(std::ranges::includes(test::Offsets(490, 499), ChangedOffsets(before, image)));

    ConfigImage full{};
    full.fill(0xFF);
    EditAndConfirm<InputLinesForm>(full, Unchanged);
    EXPECT_EQ(full[490], 0x37);
    EXPECT_EQ(full[499], 0x37);
}

TEST(InputLinesForm, HiddenLinesCarryTheirBitsWhileTheVisibleRowsChange) {
    ConfigImage image{};
    for (int line = 3; line <= 10; ++line) {
        image[field::InputLineOffset(line)] = static_cast<std::uint8_t>(0x30 + line);
    }
    for (int round = 0; round < 3; ++round) {
        EditAndConfirm<InputLinesForm>(image, [](ControlValues& v) {
            for (int line : {1, 2}) {
                for (int column = 0; column < InputLinesForm::kColumns; ++column) {
                    v.checks[input_lines_id::Box(line, column)] = true;
                }
            }
        });
    }
    EXPECT_EQ(image[490], 0x37);
    EXPECT_EQ(image[491], 0x37);
    for (int line = 3; line <= 10; ++line) {
        EXPECT_EQ(image[field::InputLineOffset(line)], (0x30 + line) & 0x37) << line;
    }
}

TEST(InputLinesForm, EachBoxOwnsOneBitOfItsLine) {
    const std::uint8_t masks[] = {0x01, 0x02, 0x04, 0x10, 0x20};
    for (int line = 1; line <= 10; ++line) {
        for (int column = 0; column < InputLinesForm::kColumns; ++column) {
            ConfigImage image{};
            const int id = input_lines_id::Box(line, column);
            EditAndConfirm<InputLinesForm>(image, [&](ControlValues& v) { v.checks[id] = true; });
            // Ticking one box on an empty image changes exactly its line's byte, and sets it to
            // exactly that column's mask.
            EXPECT_EQ(ChangedOffsets(ConfigImage{}, image),
                      std::set<std::size_t>{field::InputLineOffset(line)});
            EXPECT_EQ(image[field::InputLineOffset(line)], masks[column]) << id;
        }
    }
}

TEST(ReportsForm, OkClearsTheBitsWithoutABoxAndKeepsTheRest) {
    ConfigImage image = test::NoisyImage();
    image[field::kReportRecipients] = 0xFF;
    image[field::kClipFlags] = 0xFF;
    image[field::kSmsControl] = 0xFF;
    const ConfigImage before = image;
    EditAndConfirm<ReportsForm>(image, Unchanged);
    // The boxes own 0x07 of the recipients byte, 0x57 (0x01|0x02|0x04|0x10|0x40) of the clip byte
    // and 0x17 of the control byte. Every other bit is cleared.
    EXPECT_EQ(image[field::kReportRecipients], 0x07);
    EXPECT_EQ(image[field::kClipFlags], 0x57);
    EXPECT_EQ(image[field::kSmsControl], 0x17);
    EXPECT_EQ(
        ChangedOffsets(before, image),
        (std::set<std::size_t>{field::kReportRecipients, field::kClipFlags, field::kSmsControl}));
}

TEST(ReportsForm, EachBoxOwnsOneBit) {
    struct Box {
        int id;
        std::size_t offset;
        std::uint8_t mask;
    };
    const Box boxes[] = {
        {1022, 500, 0x01}, {1023, 500, 0x02}, {1024, 500, 0x04}, {1025, 503, 0x01},
        {1026, 503, 0x02}, {1027, 503, 0x04}, {1031, 503, 0x10}, {1038, 503, 0x40},
        {1028, 506, 0x01}, {1029, 506, 0x02}, {1030, 506, 0x04}, {1032, 506, 0x10},
    };
    for (const Box& box : boxes) {
        ConfigImage image{};
        EditAndConfirm<ReportsForm>(image, [&](ControlValues& v) { v.checks[box.id] = true; });
        EXPECT_EQ(ChangedOffsets(ConfigImage{}, image), std::set<std::size_t>{box.offset});
        EXPECT_EQ(image[box.offset], box.mask) << box.id;

        // On reopening only the one ticked box shows, so no other box reads this bit.
        const ControlValues shown = Reopen<ReportsForm>(image);
        for (const auto& [id, ticked] : shown.checks) {
            EXPECT_EQ(ticked, id == box.id) << box.id << " shows " << id;
        }
    }
}

}  // namespace
}  // namespace telikon
