/*
 * Converts between UTF-8 and UTF-16 for Win32. Each direction first asks the system for the output
 * length, then converts into a string of exactly that size.
 */
#include "Win32Text.h"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace telikon::win32 {

namespace {

int LengthOf(std::size_t size) {
    // The conversion functions take int lengths, so a size above INT_MAX throws std::length_error
    // rather than being narrowed to a negative count.
    if (size > static_cast<std::size_t>(INT_MAX)) {
        throw std::length_error("telikon: text too long for Windows");
    }
    return static_cast<int>(size);
}

}  // namespace

std::wstring WideFromUtf8(std::string_view text) {
    // A zero length makes the conversion calls fail, so empty input returns at once.
    if (text.empty()) {
        return {};
    }
    const int length = LengthOf(text.size());
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), needed);
    return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int length = LengthOf(text.size());
    const int needed =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(needed), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), needed, nullptr, nullptr);
    return utf8;
}

}  // namespace telikon::win32
