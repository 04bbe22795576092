#pragma once

#include <functional>
#include <string>
#include <vector>

namespace telikon {

// The languages the user reads, most wanted first, as locale names ("pl_PL", "pl", "en_GB");
// empty when the user's locale is C. Linux: gettext's LANGUAGE, LC_ALL, LC_MESSAGES, LANG;
// Windows: the user's language for the interface.
std::vector<std::string> UserLanguages();

// gettext's reading of the environment, given how to read a variable: the first of LC_ALL,
// LC_MESSAGES and LANG that is set names the locale; a C or POSIX locale is English whatever
// LANGUAGE says; otherwise LANGUAGE's list, if set, in place of the locale's own language.
std::vector<std::string> LanguagesFromEnvironment(
    const std::function<const char*(const char*)>& variable);

}  // namespace telikon
