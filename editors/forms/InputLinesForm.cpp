#include "InputLinesForm.h"

#include <cstdint>

#include "ImageLayout.h"

namespace telikon {

namespace {

constexpr std::array<std::uint8_t, InputLinesForm::kColumns> kColumnMasks{
    mask::kNotifyPhone1, mask::kNotifyPhone2, mask::kNotifyPhone3, mask::kReportOnSwitchOn,
    mask::kReportOnSwitchOff};

}  // namespace

void InputLinesForm::Load(const ConfigImage& image) {
    for (int line = 1; line <= kLines; ++line) {
        const std::uint8_t flags = image[field::InputLineOffset(line)];
        for (int column = 0; column < kColumns; ++column) {
            checks[input_lines_id::Box(line, column) - input_lines_id::kFirst] =
                flags & kColumnMasks[column];
        }
    }
}

ControlValues InputLinesForm::Show() const {
    ControlValues v;
    for (std::size_t k = 0; k < checks.size(); ++k) {
        v.checks[input_lines_id::kFirst + static_cast<int>(k)] = checks[k];
    }
    return v;
}

std::optional<ExchangeFailure> InputLinesForm::Take(const ControlValues& values) {
    ExchangeTaker take(values);
    for (std::size_t k = 0; k < checks.size(); ++k) {
        take.Check(input_lines_id::kFirst + static_cast<int>(k), checks[k]);
    }
    return take.failure();
}

void InputLinesForm::Store(ConfigImage& image) const {
    for (int line = 1; line <= kLines; ++line) {
        std::uint8_t flags = 0;
        for (int column = 0; column < kColumns; ++column) {
            // Each byte is rebuilt from its five boxes alone, so boxes 0 and 3 checked give
            // kNotifyPhone1 | kReportOnSwitchOn; any other bit becomes 0.
            if (checks[input_lines_id::Box(line, column) - input_lines_id::kFirst]) {
                flags |= kColumnMasks[column];
            }
        }
        image[field::InputLineOffset(line)] = flags;
    }
}

}  // namespace telikon
