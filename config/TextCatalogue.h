#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace telikon {

// One language's compiled catalogue: the bytes msgfmt writes (a .mo file), read in place.
// A damaged catalogue answers no text, so the program speaks English rather than garbage.
class TextCatalogue {
  public:
    TextCatalogue(const unsigned char* data, std::size_t size);
    ~TextCatalogue();
    TextCatalogue(const TextCatalogue&) = delete;
    TextCatalogue& operator=(const TextCatalogue&) = delete;

    // The translation of `key` ("context\x04text" for a text in a context), or nullptr.
    // For a plural entry, its first form.
    const char* Find(std::string_view key) const;

    // The form of a plural entry for `count`, or nullptr if the entry is missing or has fewer
    // forms than the catalogue's rule chooses.
    const char* FindPlural(std::string_view key, std::uint64_t count) const;

    // False when the bytes are not a catalogue (they are then ignored).
    bool Valid() const { return count_ != 0; }

  private:
    std::string_view Original(std::uint32_t index) const;
    std::string_view Translation(std::uint32_t index) const;
    std::string_view Entry(std::uint32_t table, std::uint32_t index) const;
    std::uint32_t Word(std::size_t offset) const;
    const char* Lookup(std::string_view key, std::string_view* translation) const;

    const unsigned char* data_;
    std::size_t size_;
    bool swapped_ = false;
    std::uint32_t count_ = 0;
    std::uint32_t originals_ = 0;
    std::uint32_t translations_ = 0;
    struct PluralRule;
    std::unique_ptr<PluralRule> plural_;
};

// The form number `rule` (a catalogue's "plural=" expression, in C's syntax over n) gives for
// `count`, or -1 if the rule cannot be read.
long PluralForm(std::string_view rule, std::uint64_t count);

}  // namespace telikon
