/*
 * Reads the chosen path as UTF-8 and converts it to a wide path. It is upper-cased in place with
 * the Windows call, so paths differing only in case give one result.
 */
#include <windows.h>

#include <string>

#include "ConfigFilePath.h"

namespace telikon {

std::filesystem::path ConfigFilePath(std::string_view chosen) {
    std::wstring wide =
        std::filesystem::path(std::u8string(chosen.begin(), chosen.end())).wstring();
    // An empty path skips the call and comes back empty.
    if (!wide.empty()) {
        CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return std::filesystem::path(wide);
}

}  // namespace telikon
