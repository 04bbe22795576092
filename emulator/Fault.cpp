/*
 * Converts between the KIND[:VALUE][@K] fault text of the command line and Fault values.
 * ParseFault first strips the @K suffix, then splits the rest at the first ':' into a kind name,
 * looked up in kKindNames, and an optional value whose meaning and range depend on the kind.
 * FormatFault writes the same table's name back with the value and occurrence, so its output
 * parses back to an equal Fault. ParseNumber is the shared reader for every numeric part.
 */
#include "Fault.h"

#include <array>
#include <charconv>

#include "NamedValues.h"
#include "Texts.h"

namespace telikon::emulator {
namespace {

// The one name table used for both parsing and formatting, so a kind renamed here changes both
// directions together.
constexpr std::array<NamedValue<FaultKind>, 8> kKindNames{{
    {FaultKind::Silent, "silent"},
    {FaultKind::WrongIdentification, "wrong-id"},
    {FaultKind::ShortReply, "short-reply"},
    {FaultKind::BadCheck, "bad-check"},
    {FaultKind::GarbageAfterWrite, "garbage-after-write"},
    {FaultKind::IgnoreWrite, "ignore-write"},
    {FaultKind::SlowReply, "slow"},
    {FaultKind::HangUp, "hangup"},
}};

// Decimal or 0x-prefixed hexadecimal, the whole text, at most `limit`.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t limit) {
    // A 0x prefix switches to base 16 only when digits follow it: "0x" alone stays decimal, parses
    // as 0 with "x" left over, and is rejected.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // The whole text must be consumed, so "12ms" fails; empty text and values above limit fail as
    // well.
    if (text.empty() || ec != std::errc{} || ptr != end || value > limit) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<Fault> ParseFault(std::string_view text, std::string& error) {
    const std::string original(text);
    Fault fault;

    // The @K suffix is cut off first, so in "slow:200@3" the occurrence is 3 and the value text is
    // "200".
    if (auto at = text.find('@'); at != std::string_view::npos) {
        auto k = ParseNumber(text.substr(at + 1), 1'000'000);
        // K must be at least 1, because 0 already means every occurrence.
        if (!k || *k == 0) {
            error =
                Format(Tr("fault '%s': the occurrence after @ must be a number from 1"), original);
            return std::nullopt;
        }
        fault.occurrence = static_cast<int>(*k);
        text = text.substr(0, at);
    }

    // Splits at the first ':'; without one the kind has no value, which slow then fills with its
    // default.
    std::string_view name = text;
    std::optional<std::string_view> value;
    if (auto colon = text.find(':'); colon != std::string_view::npos) {
        name = text.substr(0, colon);
        value = text.substr(colon + 1);
    }

    const std::optional<FaultKind> kind = ValueNamed<FaultKind>(kKindNames, name);
    if (!kind) {
        error = Format(Tr("fault '%s': unknown kind (silent, wrong-id, short-reply, bad-check, "
                          "garbage-after-write, ignore-write:ADDRESS, slow[:MS], hangup:BYTES)"),
                       original);
        return std::nullopt;
    }
    fault.kind = *kind;

    switch (fault.kind) {
        case FaultKind::IgnoreWrite:
        case FaultKind::HangUp: {
            // Addresses fit the 16-bit AH*256+AL of a frame; the byte count is capped at
            // 100,000,000.
            const std::uint32_t limit = fault.kind == FaultKind::IgnoreWrite ? 0xFFFF : 100'000'000;
            auto number = value ? ParseNumber(*value, limit) : std::nullopt;
            if (!number) {
                error = Format(fault.kind == FaultKind::IgnoreWrite
                                   ? Tr("fault '%s': needs an address 0..0xFFFF, e.g. "
                                        "ignore-write:0x1F0")
                                   : Tr("fault '%s': needs a byte count, e.g. hangup:200"),
                               original);
                return std::nullopt;
            }
            // Checked after the number, so a missing or bad byte count is reported first.
            if (fault.kind == FaultKind::HangUp && fault.occurrence != 0) {
                error = Format(Tr("fault '%s': hangup happens once and takes no @K"), original);
                return std::nullopt;
            }
            fault.value = *number;
            break;
        }
        case FaultKind::SlowReply: {
            // A bare "slow" means 500 ms, but "slow:" with an empty value is an error, not the
            // default.
            fault.value = kDefaultSlowReplyMs;
            if (value) {
                auto number = ParseNumber(*value, 60'000);
                if (!number) {
                    error = Format(Tr("fault '%s': the delay must be 0..60000 ms"), original);
                    return std::nullopt;
                }
                fault.value = *number;
            }
            break;
        }
        // Kinds without a value reject one, so "silent:1" fails.
        default:
            if (value) {
                error = Format(Tr("fault '%s': this kind takes no value"), original);
                return std::nullopt;
            }
            break;
    }
    return fault;
}

std::string FormatFault(const Fault& fault) {
    // Slow always has its value written, so "slow" formats as "slow:500"; an address comes out in
    // decimal, so ignore-write:0x1F0 formats as "ignore-write:496".
    std::string text(NameOf<FaultKind>(kKindNames, fault.kind).value_or(""));
    if (fault.kind == FaultKind::IgnoreWrite || fault.kind == FaultKind::HangUp ||
        fault.kind == FaultKind::SlowReply) {
        text += ':' + std::to_string(fault.value);
    }
    if (fault.occurrence != 0) {
        text += '@' + std::to_string(fault.occurrence);
    }
    return text;
}

}  // namespace telikon::emulator
