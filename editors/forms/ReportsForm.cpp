#include "ReportsForm.h"

#include <cstdint>

#include "ImageLayout.h"

namespace telikon {

namespace {

struct FlagBit {
    std::size_t offset;
    std::uint8_t mask;
};

// The three bytes whose bits the check boxes set.
constexpr std::array<std::size_t, 3> kFlagBytes{field::kReportRecipients, field::kClipFlags,
                                                field::kSmsControl};

// Where each flag lives, in the order of ReportsForm::kControlIds: a bit per telephone number in
// each of the three bytes, then the bits of any number and of the inputs at start.
constexpr auto kBits = [] {
    std::array<FlagBit, ReportsForm::kControlIds.size()> bits{};
    std::size_t k = 0;
    for (const std::size_t offset : kFlagBytes) {
        for (const std::uint8_t phone : {mask::kPhone1, mask::kPhone2, mask::kPhone3}) {
            bits[k++] = {offset, phone};
        }
    }
    bits[k++] = {field::kClipFlags, mask::kAnyNumber};
    bits[k++] = {field::kSmsControl, mask::kAnyNumber};
    bits[k++] = {field::kClipFlags, mask::kIgnoreInputsAtStart};
    return bits;
}();

}  // namespace

void ReportsForm::Load(const ConfigImage& image) {
    for (std::size_t k = 0; k < flags.size(); ++k) {
        flags[k] = image[kBits[k].offset] & kBits[k].mask;
    }
}

ControlValues ReportsForm::Show() const {
    return {.texts = {}, .checks = ByControl(kControlIds, flags)};
}

std::optional<ExchangeFailure> ReportsForm::Take(const ControlValues& values) {
    ExchangeTaker take(values);
    take.Checks(kControlIds, flags);
    return take.failure();
}

void ReportsForm::Store(ConfigImage& image) const {
    // The three bytes are rebuilt whole: bits without a check box become 0.
    for (const std::size_t offset : kFlagBytes) {
        image[offset] = 0;
    }
    for (std::size_t k = 0; k < flags.size(); ++k) {
        if (flags[k]) {
            image[kBits[k].offset] |= kBits[k].mask;
        }
    }
}

}  // namespace telikon
