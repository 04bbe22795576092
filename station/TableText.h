#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "UnitsTable.h"

namespace telikon::station {

enum class TableEncoding { Utf8, Windows1250 };

// "UTF-8" or "Windows-1250", as the station names the encoding it read.
std::string_view TableEncodingName(TableEncoding encoding);

// The encoding `name` names, in any letter case ("utf-8", "windows-1250"); nothing for another.
std::optional<TableEncoding> TableEncodingNamed(std::string_view name);

struct TableText {
    std::string utf8;  // without a byte-order mark; empty when there is a problem
    TableEncoding encoding = TableEncoding::Utf8;  // what the bytes were read as
    std::optional<TableProblem> problem;           // the bytes are not text in that encoding
};

// The text of a units table file's `bytes`, as UTF-8. With no `named` encoding: UTF-8 when the
// bytes are valid UTF-8 or begin with its byte-order mark, otherwise Windows-1250, which a
// spreadsheet on a Polish Windows writes as plain CSV. A byte that is no character in the
// encoding read refuses the table at its line, as does a zero byte (a table saved as UTF-16).
TableText DecodeTableText(std::string_view bytes, std::optional<TableEncoding> named);

}  // namespace telikon::station
