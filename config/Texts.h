#pragma once

// The program's own texts in the user's language.
//
// Every text a user reads from the tool, the station and the station's window is written in
// English in the code, marked with Tr() (or TrNoop() where it is defined and translated later),
// and looked up in the catalogue of the user's language. The catalogues (po/*.po) are compiled
// into the program at build time: no files to find at run time, and one telikon.exe carries all
// of them. scripts/update-texts.sh gathers the marked texts into po/telikon.pot.
//
// The console's windows, the editors and the transfer log keep their Polish texts whatever the
// language: they are the product's own, and scripts read the logs. They are not marked.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace telikon {

// `english` in the user's language; `english` itself when the catalogue has no translation.
// The returned text lives as long as the program.
const char* Tr(const char* english);

// The same English text meaning different things ("Port" as a column, "Port" as a menu): the
// context tells them apart in the catalogue.
const char* TrContext(const char* context, const char* english);

// A text that depends on a count, in the form the language uses for `count` (Polish has three:
// 1 jednostka, 2 jednostki, 5 jednostek). English: `singular` for 1, else `plural`.
const char* TrPlural(const char* singular, const char* plural, std::uint64_t count);

// Marks a text for the catalogue where it is defined (a table of headings); Tr() translates it
// where it is shown.
constexpr const char* TrNoop(const char* english) {
    return english;
}

// The language the texts are in: "pl", or "" for the English they are written in.
std::string TextLanguage();

// Chooses the language by its code ("pl", "pl_PL", "en"; "" for English), as if the user had
// chosen it. The user's language is taken from the system at the first text otherwise.
void SetTextLanguage(std::string_view language);

// The languages the program has catalogues for, besides English.
std::vector<std::string> CatalogueLanguages();

// The pattern's places filled with `arguments`: "%s" takes the next argument, "%2$s" the second,
// "%%" is a percent sign. Patterns are checked as C format strings when the catalogue is built,
// so a translation must keep every place of its English text; a translation may reorder them
// with "%n$s". Numbers are written as they are: DecimalText() for fractions.
std::string FormatText(std::string_view pattern, const std::vector<std::string>& arguments);

template <typename Value>
std::string TextArgument(const Value& value) {
    if constexpr (std::is_arithmetic_v<Value> && !std::is_same_v<Value, bool> &&
                  !std::is_same_v<Value, char>) {
        static_assert(std::is_integral_v<Value>, "a fraction goes through DecimalText()");
        return std::to_string(value);
    } else {
        return std::string(value);
    }
}

template <typename... Values>
std::string Format(std::string_view pattern, const Values&... values) {
    return FormatText(pattern, {TextArgument(values)...});
}

// A fraction with `decimals` digits after the language's decimal sign ("12.5", "12,5").
std::string DecimalText(double value, int decimals);

// A date, a time of day, or both, as the language writes them ("2026-12-14" and "17:04:05";
// "14.12.2026" and "17:04:05"), from a broken-down time already in the zone to show.
std::string DateText(const std::tm& at);
std::string TimeText(const std::tm& at);
std::string DateTimeText(const std::tm& at);

}  // namespace telikon
