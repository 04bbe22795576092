/*
 * Computes batch fingerprints as 64-bit FNV-1a hashes printed in hex. The template is hashed over
 * its bytes as sent, and the table over each unit and field in order, each text followed by a
 * terminating byte.
 */
#include "Fingerprint.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "ImageAsSent.h"

namespace telikon::station {

namespace {

class Fnv1a {
  public:
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            // The cast to uint8_t keeps bytes above 0x7F from being sign-extended before the xor.
            hash_ = (hash_ ^ static_cast<std::uint8_t>(c)) * 0x100000001b3ULL;
        }
    }
    // Ends a text, so that "ab"+"c" and "a"+"bc" differ.
    void AddText(std::string_view text) {
        Add(text);
        Add(std::string_view("\0", 1));
    }
    std::string Hex() const {
        char text[17];
        // Zero-padded to sixteen digits, which need 17 bytes with the terminator.
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
        return text;
    }

  private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::string TemplateFingerprint(const ConfigImage& templateImage) {
    const ConfigImage sent = ImageAsSent(templateImage);
    Fnv1a hash;
    hash.Add({reinterpret_cast<const char*>(sent.data()), sent.size()});
    return hash.Hex();
}

std::string TableFingerprint(const std::vector<UnitRow>& rows) {
    Fnv1a hash;
    for (const UnitRow& row : rows) {
        hash.AddText(row.unit);
        for (const auto& [column, value] : row.fields) {
            hash.AddText(column);
            hash.AddText(value);
        }
        // A row marker after each unit's fields keeps one row's fields from merging with the next
        // unit.
        hash.AddText("\n");
    }
    return hash.Hex();
}

}  // namespace telikon::station
