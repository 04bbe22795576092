#include <windows.h>

#include "UserLanguage.h"

namespace telikon {

std::vector<std::string> UserLanguages() {
    // "pl-PL" as Windows names it; the catalogues are named as on Linux. Wine 8 answers from the
    // locale of the process's own environment (LC_ALL, LC_MESSAGES, LANG; "en-US" for C), not
    // from the wineserver's, so each program under Wine may be run in a language of its own.
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID language = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (LCIDToLocaleName(language, name, LOCALE_NAME_MAX_LENGTH, 0) == 0) {
        return {};
    }
    std::string text;
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        text += *c == L'-' ? '_' : static_cast<char>(*c & 0x7f);
    }
    return {text};
}

}  // namespace telikon
