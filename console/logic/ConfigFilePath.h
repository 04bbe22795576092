#pragma once

#include <filesystem>
#include <string_view>

namespace telikon {

// The path handed to the file routines for a file the user chose (its full path in UTF-8). On
// Windows it is put in capitals, as the console always did there; a case-sensitive file system
// would take that for another file, so elsewhere it is used as chosen.
std::filesystem::path ConfigFilePath(std::string_view chosen);

}  // namespace telikon
