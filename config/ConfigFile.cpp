/*
 * Reads and writes configuration files, which hold the image XORed byte by byte with kFileKey.
 * Reading fills a buffer through ReadRegularFileStart, then DecodeConfigFile unscrambles it and
 * commits it only if its checksum matches. Writing stores the checksum in the caller's image,
 * scrambles it with the same key and hands it to the atomic writer; XOR undoes itself, so one key
 * serves both ways. The last two functions build the start-up file name from the command line.
 */
#include "ConfigFile.h"

#include <algorithm>

#include "Checksum.h"
#include "FileKey.h"
#include "ImageLayout.h"
#include "RegularFile.h"
#include "Texts.h"

// Opening and reading the file is the operating system's part (RegularFile.h); saving is the
// atomic writer's.

namespace telikon {
namespace {

constexpr std::size_t kMaxArgumentCharacters = 1023;
constexpr std::uint8_t kMissingFileByte = 0xFF;

}  // namespace

ReadResult DecodeConfigFile(std::span<const std::uint8_t> fileBytes, ConfigImage& image) {
    // Decodes into a scratch copy, so a rejected file leaves the caller's image untouched.
    ConfigImage scratch;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        // A short file is padded with 0xFF before the key is applied, so the padding is
        // unscrambled like any file byte.
        const std::uint8_t fileByte = i < fileBytes.size() ? fileBytes[i] : kMissingFileByte;
        scratch[i] = static_cast<std::uint8_t>(fileByte ^ kFileKey[i]);
    }
    if (!ImageChecksumMatches(scratch)) {
        return ReadResult::Rejected;
    }
    image = scratch;
    return ReadResult::Accepted;
}

ConfigFileBytes ScrambleImage(const ConfigImage& image) {
    ConfigFileBytes bytes;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        bytes[i] = static_cast<std::uint8_t>(image[i] ^ kFileKey[i]);
    }
    return bytes;
}

ReadStatus ReadConfigFile(const std::filesystem::path& path, ConfigImage& image) {
    ConfigFileBytes bytes;
    std::size_t count = 0;
    ReadStatus read = ReadRegularFileStart(path, bytes, count);
    if (!read.ok()) {
        return read;
    }
    if (DecodeConfigFile(std::span(bytes.data(), count), image) == ReadResult::Rejected) {
        return {ReadResult::Rejected,
                Tr("not a valid configuration file (checksum does not match)")};
    }
    return {};
}

WriteStatus WriteConfigFile(const std::filesystem::path& path, ConfigImage& image) {
    // Changes the caller's image: its checksum bytes are rewritten before it is scrambled.
    StoreImageChecksum(image);
    return WriteFileAtomically(path, ScrambleImage(image));
}

std::string StartupFileName(std::string_view argumentText) {
    if (argumentText.empty()) {
        return "default.tkn";
    }
    std::string name;
    // For example, the text "my file.tkn" in double quotes gives the name my file.tkn, without the
    // quotes.
    const std::size_t examined = std::min(argumentText.size(), kMaxArgumentCharacters);
    for (std::size_t i = 0; i < examined; ++i) {
        const char c = argumentText[i];
        // A NUL ends the name even when more characters follow it.
        if (c == '\0') {
            break;
        }
        if (c != '"') {
            name.push_back(c);
        }
    }
    return name;
}

std::string ArgumentText(int argc, const char* const* argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text.push_back(' ');
        }
        text += argv[i];
    }
    return text;
}

}  // namespace telikon
