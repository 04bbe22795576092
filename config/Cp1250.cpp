/*
 * Converts text between UTF-8 and code page 1250 using kHighHalf, which maps each byte from 0x80
 * up to a code point. NextCodePoint decodes UTF-8 strictly, and ToCp1250 maps back by searching
 * the table, giving '?' for anything it cannot map. The First* functions locate the first
 * malformed sequence, undefined byte or unmappable character for error reports.
 * StripPolishDiacritics replaces the bytes listed in kPlainLetters with plain ASCII letters.
 */
#include "Cp1250.h"

#include <array>
#include <cstdint>

namespace telikon {
namespace {

// U+FFFD serves both for unassigned table slots and for malformed UTF-8 input.
constexpr char32_t kUndefined = 0xFFFD;
constexpr char kUnmappable = '?';

// Code points of the bytes 0x80..0xFF; the bytes below 0x80 are ASCII.
// clang-format off
constexpr std::array<char32_t, 128> kHighHalf{{
    /* 0x80 */ 0x20AC, kUndefined, 0x201A, kUndefined, 0x201E, 0x2026, 0x2020, 0x2021,
    /* 0x88 */ kUndefined, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    /* 0x90 */ kUndefined, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    /* 0x98 */ kUndefined, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    /* 0xA0 */ 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    /* 0xA8 */ 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    /* 0xB0 */ 0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    /* 0xB8 */ 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    /* 0xC0 */ 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    /* 0xC8 */ 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    /* 0xD0 */ 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    /* 0xD8 */ 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    /* 0xE0 */ 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    /* 0xE8 */ 0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    /* 0xF0 */ 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    /* 0xF8 */ 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
}};
// clang-format on

void AppendUtf8(std::string& out, char32_t cp) {
    // Three bytes at most are enough, because every code point passed in comes from an ASCII byte
    // or from kHighHalf, and all are below 0x10000. For example, 0x800 becomes E0 A0 80.
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one UTF-8 sequence at `i` and advances past it. A malformed sequence (stray
// continuation byte, overlong form, surrogate, truncated) yields U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto byte = [&s](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    // Lead byte marker (mask and value), sequence length, smallest code point of that length.
    struct Form {
        std::uint8_t leadMask;
        std::uint8_t leadValue;
        int length;
        char32_t minimum;
    };
    // For example, lead byte 0xC5 masked with 0xE0 gives 0xC0, so it matches the two-byte form.
    static constexpr Form kForms[] = {
        {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
    const Form* form = nullptr;
    // The masks nest and the values differ, so at most one form matches. The loop does not need to
    // break.
    for (const Form& candidate : kForms) {
        if ((lead & candidate.leadMask) == candidate.leadValue) {
            form = &candidate;
        }
    }
    // Continuation bytes 0x80..0xBF and the bytes 0xF8..0xFF match no form.
    if (form == nullptr) {
        ++i;
        return kUndefined;
    }
    const int length = form->length;
    const char32_t minimum = form->minimum;
    // Keeps the lead byte's payload bits: 0xC4 gives 0x04.
    char32_t cp = lead & static_cast<std::uint8_t>(~form->leadMask);
    // A sequence cut off by the end of the text.
    if (s.size() - i < static_cast<std::size_t>(length)) {
        ++i;
        return kUndefined;
    }
    for (int k = 1; k < length; ++k) {
        const std::uint8_t next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kUndefined;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms: C0 80 decodes to 0, which is below the two-byte minimum of 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kUndefined;
    }
    i += static_cast<std::size_t>(length);
    return cp;
}

char ToCp1250(char32_t cp) {
    if (cp < 0x80) {
        return static_cast<char>(cp);
    }
    // Checked before the search, because the table holds U+FFFD in its unassigned slots and the
    // search would otherwise return one of those bytes.
    if (cp == kUndefined) {
        return kUnmappable;
    }
    // A linear search over 128 entries, in which the first match wins.
    for (std::size_t k = 0; k < kHighHalf.size(); ++k) {
        if (kHighHalf[k] == cp) {
            return static_cast<char>(0x80 + k);
        }
    }
    return kUnmappable;
}

// Plain letter of each Polish letter in code page 1250, 0 for every other byte.
constexpr std::array<char, 256> MakePlainLetters() {
    // A 0 entry means the byte is left unchanged.
    std::array<char, 256> plain{};
    constexpr struct {
        std::uint8_t byte;
        char letter;
    } kPolish[] = {
        {0xB9, 'a'}, {0xE6, 'c'}, {0xEA, 'e'}, {0xB3, 'l'}, {0xF1, 'n'}, {0xF3, 'o'},
        {0x9C, 's'}, {0x9F, 'z'}, {0xBF, 'z'}, {0xA5, 'A'}, {0xC6, 'C'}, {0xCA, 'E'},
        {0xA3, 'L'}, {0xD1, 'N'}, {0xD3, 'O'}, {0x8C, 'S'}, {0x8F, 'Z'}, {0xAF, 'Z'},
    };
    for (const auto& entry : kPolish) {
        plain[entry.byte] = entry.letter;
    }
    return plain;
}

constexpr std::array<char, 256> kPlainLetters = MakePlainLetters();

}  // namespace

std::string Utf8ToCp1250(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        // One output byte for each code point. Malformed bytes and characters outside the code
        // page each become '?'.
        out.push_back(ToCp1250(NextCodePoint(utf8, i)));
    }
    return out;
}

std::optional<std::size_t> FirstMalformedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        // A malformed sequence is passed one byte at a time; U+FFFD written out is three.
        if (NextCodePoint(text, i) == kUndefined && i - start == 1) {
            return start;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> FirstUndefinedCp1250Byte(std::string_view cp1250) {
    for (std::size_t i = 0; i < cp1250.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(cp1250[i]);
        if (byte >= 0x80 && kHighHalf[byte - 0x80] == kUndefined) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> FirstCharacterNotInCp1250(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t cp = NextCodePoint(utf8, i);
        // Malformed input decodes to U+FFFD and maps to '?', so it is reported as a one-byte view.
        if (cp != kUnmappable && ToCp1250(cp) == kUnmappable) {
            return utf8.substr(start, i - start);
        }
    }
    return std::nullopt;
}

std::string Cp1250ToUtf8(std::string_view cp1250) {
    std::string out;
    out.reserve(cp1250.size());
    for (const char c : cp1250) {
        const auto byte = static_cast<std::uint8_t>(c);
        // Unassigned bytes become U+FFFD, so converting them back gives '?' rather than the
        // original byte.
        AppendUtf8(out, byte < 0x80 ? char32_t{byte} : kHighHalf[byte - 0x80]);
    }
    return out;
}

std::string StripPolishDiacritics(std::string_view cp1250) {
    std::string out(cp1250);
    for (char& c : out) {
        // The cast to an unsigned byte makes bytes from 0x80 up index the table, instead of
        // becoming negative chars.
        const char plain = kPlainLetters[static_cast<std::uint8_t>(c)];
        if (plain != 0) {
            c = plain;
        }
    }
    return out;
}

}  // namespace telikon
