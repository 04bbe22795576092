#include "ReportsForm.h"

#include <cstdint>

#include "ImageLayout.h"

namespace telikon {

namespace {

struct FlagBit {
    std::size_t offset;
    std::uint8_t mask;
};

// Where each flag lives, in the order of ReportsForm::kControlIds.
constexpr std::array<FlagBit, ReportsForm::kControlIds.size()> kBits{{
    {field::kReportRecipients, mask::kPhone1},
    {field::kReportRecipients, mask::kPhone2},
    {field::kReportRecipients, mask::kPhone3},
    {field::kClipFlags, mask::kPhone1},
    {field::kClipFlags, mask::kPhone2},
    {field::kClipFlags, mask::kPhone3},
    {field::kSmsControl, mask::kPhone1},
    {field::kSmsControl, mask::kPhone2},
    {field::kSmsControl, mask::kPhone3},
    {field::kClipFlags, mask::kAnyNumber},
    {field::kSmsControl, mask::kAnyNumber},
    {field::kClipFlags, mask::kIgnoreInputsAtStart},
}};

}  // namespace

void ReportsForm::Load(const ConfigImage& image) {
    for (std::size_t k = 0; k < flags.size(); ++k) {
        flags[k] = image[kBits[k].offset] & kBits[k].mask;
    }
}

ControlValues ReportsForm::Show() const {
    ControlValues v;
    for (std::size_t k = 0; k < flags.size(); ++k) {
        v.checks[kControlIds[k]] = flags[k];
    }
    return v;
}

std::optional<ExchangeFailure> ReportsForm::Take(const ControlValues& values) {
    ExchangeTaker take(values);
    for (std::size_t k = 0; k < flags.size(); ++k) {
        take.Check(kControlIds[k], flags[k]);
    }
    return take.failure();
}

void ReportsForm::Store(ConfigImage& image) const {
    // The three bytes are rebuilt whole: bits without a check box become 0.
    for (std::size_t offset : {field::kReportRecipients, field::kClipFlags, field::kSmsControl}) {
        image[offset] = 0;
    }
    for (std::size_t k = 0; k < flags.size(); ++k) {
        if (flags[k]) {
            image[kBits[k].offset] |= kBits[k].mask;
        }
    }
}

}  // namespace telikon
