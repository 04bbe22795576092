#pragma once

// Where each field of the configuration image lives and what its bits mean. Everything else
// names these constants instead of writing offsets or masks; FieldCatalogue.h says, for each
// field, what kind of value it holds, its limits and how it is decoded and stored.

#include <array>
#include <cstddef>
#include <cstdint>

namespace telikon {

struct ByteRange {
    std::size_t offset;
    std::size_t length;
    constexpr std::size_t end() const { return offset + length; }
};

namespace field {

inline constexpr std::size_t kGsmNetwork = 3;
inline constexpr ByteRange kModuleSideBytes{4, 2};  // zeroed by a send, never edited
inline constexpr ByteRange kPin{6, 4};              // ASCII digits, 0 after a shorter PIN

inline constexpr std::size_t kPhoneFieldSize = 10;
inline constexpr std::size_t kSmsc = 10;
inline constexpr std::size_t kPhone1 = 20;
inline constexpr std::size_t kPhone2 = 30;
inline constexpr std::size_t kPhone3 = 40;

inline constexpr std::size_t kSmsFieldSize = 40;
inline constexpr std::size_t kSmsL1Off = 50;
inline constexpr std::size_t kSmsL1On = 90;
inline constexpr std::size_t kSmsL2Off = 130;
inline constexpr std::size_t kSmsL2On = 170;
inline constexpr std::size_t kSmsReport = 210;

inline constexpr std::size_t kInputLineCount = 10;
inline constexpr std::size_t kInputLineFirst = 490;  // line n (1..10) at 489 + n
constexpr std::size_t InputLineOffset(int line) {
    return kInputLineFirst - 1 + line;
}

inline constexpr std::size_t kReportRecipients = 500;
inline constexpr ByteRange kReportPeriod{501, 2};
inline constexpr std::size_t kClipFlags = 503;
inline constexpr std::size_t kT1Low = 504;
inline constexpr std::size_t kT1High = 505;
inline constexpr std::size_t kSmsControl = 506;
inline constexpr std::size_t kT2Low = 507;
inline constexpr std::size_t kT2High = 508;
inline constexpr std::size_t kSmsLimit = 509;
inline constexpr std::size_t kFunctionsA = 510;
inline constexpr std::size_t kFunctionsB = 511;

inline constexpr std::size_t kChecksummedLength = 1022;  // bytes 0..1021 are covered
inline constexpr std::size_t kChecksumHigh = 1022;
inline constexpr std::size_t kChecksumLow = 1023;

}  // namespace field

namespace mask {

// Input line flag bytes (490..499).
inline constexpr std::uint8_t kNotifyPhone1 = 0x01;
inline constexpr std::uint8_t kNotifyPhone2 = 0x02;
inline constexpr std::uint8_t kNotifyPhone3 = 0x04;
inline constexpr std::uint8_t kReportOnSwitchOn = 0x10;
inline constexpr std::uint8_t kReportOnSwitchOff = 0x20;

// Report recipients (500), CLIP flags (503) and SMS control (506) share the phone bits.
inline constexpr std::uint8_t kPhone1 = 0x01;
inline constexpr std::uint8_t kPhone2 = 0x02;
inline constexpr std::uint8_t kPhone3 = 0x04;
inline constexpr std::uint8_t kAnyNumber = 0x10;            // 503 and 506 only
inline constexpr std::uint8_t kIgnoreInputsAtStart = 0x40;  // 503 only

// Function flags A (510).
inline constexpr std::uint8_t kSmsLimitActive = 0x01;
inline constexpr std::uint8_t kPeriodicReportActive = 0x02;
inline constexpr std::uint8_t kThermostatT1Active = 0x04;
inline constexpr std::uint8_t kThermostatT2Active = 0x08;

// Function flags B (511).
inline constexpr std::uint8_t kOutputRetention = 0x01;
inline constexpr std::uint8_t kP1BlockedByL1 = 0x02;
inline constexpr std::uint8_t kCarriedThrough = 0x04;  // no visible meaning, kept as loaded
inline constexpr std::uint8_t kP1PulseAfterClip = 0x08;
inline constexpr std::uint8_t kReportT1Crossings = 0x20;
inline constexpr std::uint8_t kReportT2Crossings = 0x40;

}  // namespace mask

// The ranges that travel over the serial line; module address = image offset.
// Writes start at 3 (bytes 0..2 belong to the module) and block 3 is read from 490, not 480.
inline constexpr std::array<ByteRange, 3> kWriteRanges{{{3, 125}, {128, 121}, {480, 32}}};
inline constexpr std::array<ByteRange, 3> kReadRanges{{{0, 128}, {128, 121}, {490, 32}}};

namespace detail {

template <std::size_t N>
constexpr std::size_t OverlapCount(const std::array<ByteRange, N>& a,
                                   const std::array<ByteRange, N>& b) {
    std::size_t count = 0;
    for (const ByteRange& x : a) {
        for (const ByteRange& y : b) {
            count += (x.offset > y.offset ? x.offset : y.offset) <
                     (x.end() < y.end() ? x.end() : y.end());
        }
    }
    return count;
}

template <std::size_t M, std::size_t N>
constexpr std::array<ByteRange, M> Overlaps(const std::array<ByteRange, N>& a,
                                            const std::array<ByteRange, N>& b) {
    std::array<ByteRange, M> overlaps{};
    std::size_t k = 0;
    for (const ByteRange& x : a) {
        for (const ByteRange& y : b) {
            const std::size_t from = x.offset > y.offset ? x.offset : y.offset;
            const std::size_t to = x.end() < y.end() ? x.end() : y.end();
            if (from < to) {
                overlaps[k++] = {from, to - from};
            }
        }
    }
    return overlaps;
}

}  // namespace detail

// The bytes a send writes that a read covers, in address order: all a read-back can check.
inline constexpr auto kSentAndReadBack =
    detail::Overlaps<detail::OverlapCount(kWriteRanges, kReadRanges)>(kWriteRanges, kReadRanges);

}  // namespace telikon
