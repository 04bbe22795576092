#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace telikon {

// Paths from and to the UTF-8 text the programs pass around (arguments, messages). Built through
// char8_t: on Windows path(std::string) would take the bytes in the ANSI code page (MinGW's even
// byte by byte), so a Polish file name would come out as something else.
inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

}  // namespace telikon
