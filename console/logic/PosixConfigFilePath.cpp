/*
 * Takes the chosen text's bytes as UTF-8 to make a filesystem path.
 */
#include "ConfigFilePath.h"

#include <string>

namespace telikon {

std::filesystem::path ConfigFilePath(std::string_view chosen) {
    return std::filesystem::path(std::u8string(chosen.begin(), chosen.end()));
}

}  // namespace telikon
