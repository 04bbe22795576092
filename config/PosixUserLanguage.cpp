/*
 * Passes std::getenv to LanguagesFromEnvironment as its way of reading environment variables.
 */
#include <cstdlib>

#include "UserLanguage.h"

namespace telikon {

std::vector<std::string> UserLanguages() {
    return LanguagesFromEnvironment([](const char* name) { return std::getenv(name); });
}

}  // namespace telikon
