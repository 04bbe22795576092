#pragma once

// The configuration decoded field by field, as an installer reads it: the text of `telikon show`,
// its JSON form, and the field-by-field comparison of `telikon diff`.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ConfigImage.h"
#include "ImageLayout.h"

namespace telikon::report {

struct ReportItem {
    std::string section;   // the editor that shows the field
    std::string label;     // the field's name as that editor shows it
    std::string value;     // the field's value as an installer reads it
    ByteRange bytes;       // the image bytes the value comes from
    std::uint8_t mask;     // the bits of those bytes it comes from
    bool onlyWhenSet;      // bits without a meaning: listed only when one of them is set
    std::string withheld;  // shown instead of the value where it is kept private (whether a PIN
                           // is set, not the PIN); empty for every other field
};

// Every field of the image, in the order the report shows them (the checksum first, with no
// section).
std::vector<ReportItem> DescribeImage(const ConfigImage& image);

// The items a reader is shown: those of DescribeImage but the bits without a meaning that are all
// clear.
std::vector<ReportItem> ShownItems(const ConfigImage& image);

// The report of `telikon show`: one section per editor, one field a line.
std::string FormatReport(const ConfigImage& image);

// The fields as stored and decoded by the codecs, under fixed keys.
nlohmann::ordered_json ImageToJson(const ConfigImage& image);

// One line per field whose value differs ("name: before -> after"), then one line summing up the
// bytes that differ elsewhere. Empty when the images are identical.
std::vector<std::string> DiffImages(const ConfigImage& before, const ConfigImage& after);

// What a comparison covers: two files, or what a module holds against a file. A module keeps no
// checksum, so there the checksum field, which tells whether a file is intact, is left out.
enum class DiffScope { Files, Module };

struct ImageDiff {
    std::vector<std::string> lines;  // as DiffImages gives them
    std::size_t fields = 0;          // how many of the lines name a field
};
ImageDiff CompareImages(const ConfigImage& before, const ConfigImage& after, DiffScope scope);

}  // namespace telikon::report
