/*
 * Decodes a units table file's bytes into UTF-8 text. When no encoding is named it picks one, and
 * it refuses the table at the line of the first byte that is no character. A refusal is a
 * TableProblem with a line, an empty column and a reason naming the byte in hex. The two encodings
 * also get names here, and a name can be parsed back to its encoding.
 */
#include "TableText.h"

#include <algorithm>
#include <cstdint>

#include "Cp1250.h"
#include "Texts.h"

namespace telikon::station {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

int LineOf(std::string_view bytes, std::size_t offset) {
    return 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
}

// "0x9F", as a byte is named in the table's refusals.
std::string ByteName(char byte) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    // The byte is cast to unsigned first, so a negative char still gives a value from 0 to 255.
    // For 0x9F the high nibble 9 and the low nibble F give "0x9F".
    const auto value = static_cast<std::uint8_t>(byte);
    return std::string("0x") + kDigits[value >> 4] + kDigits[value & 0xF];
}

TableText Refused(std::string_view bytes, std::size_t offset, TableEncoding encoding,
                  std::string reason) {
    // The column is empty, so AtTableLine prints "FILE:LINE: reason".
    return {"", encoding, TableProblem{LineOf(bytes, offset), "", std::move(reason)}};
}

}  // namespace

std::string_view TableEncodingName(TableEncoding encoding) {
    return encoding == TableEncoding::Utf8 ? "UTF-8" : "Windows-1250";
}

std::optional<TableEncoding> TableEncodingNamed(std::string_view name) {
    // Folds ASCII letters only, which is all either name holds.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (const TableEncoding encoding : {TableEncoding::Utf8, TableEncoding::Windows1250}) {
        const std::string_view known = TableEncodingName(encoding);
        // std::equal over both ranges also compares lengths, so "utf-8x" or "utf" names nothing.
        if (std::equal(name.begin(), name.end(), known.begin(), known.end(),
                       [&lower](char a, char b) { return lower(a) == lower(b); })) {
            return encoding;
        }
    }
    return std::nullopt;
}

TableText DecodeTableText(std::string_view bytes, std::optional<TableEncoding> named) {
    // Both encodings take a zero byte for a character, but no spreadsheet writes one in a CSV
    // table: it is UTF-16, whose every Latin letter is followed by one.
    if (const std::size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
        return Refused(bytes, zero, named.value_or(TableEncoding::Utf8),
                       Tr("a zero byte: not a text table (save a UTF-16 table as CSV)"));
    }
    // A named encoding always wins. Otherwise a BOM or fully valid bytes mean UTF-8, and anything
    // else means Windows-1250. Bytes with a BOM and a malformed sequence are therefore read as
    // UTF-8 and refused below.
    const bool marked = bytes.starts_with(kByteOrderMark);
    const std::optional<std::size_t> malformed = FirstMalformedUtf8(bytes);
    const TableEncoding encoding =
        named.value_or(marked || !malformed ? TableEncoding::Utf8 : TableEncoding::Windows1250);

    if (encoding == TableEncoding::Utf8) {
        if (malformed) {
            return Refused(bytes, *malformed, encoding,
                           Format(Tr("not valid UTF-8: byte %s begins no character"),
                                  ByteName(bytes[*malformed])));
        }
        // The byte-order mark is cut off, so the first column name does not begin with it.
        return {std::string(marked ? bytes.substr(kByteOrderMark.size()) : bytes), encoding, {}};
    }
    if (const auto undefined = FirstUndefinedCp1250Byte(bytes)) {
        // When Windows-1250 was only guessed, the message says that neither encoding fits the
        // bytes.
        return Refused(bytes, *undefined, encoding,
                       Format(named ? Tr("byte %s is no Windows-1250 character")
                                    : Tr("neither UTF-8 nor Windows-1250: byte %s is no "
                                         "Windows-1250 character"),
                              ByteName(bytes[*undefined])));
    }
    return {Cp1250ToUtf8(bytes), encoding, {}};
}

}  // namespace telikon::station
