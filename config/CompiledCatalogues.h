#pragma once

#include <cstddef>

namespace telikon {

// The catalogues of po/*.po, compiled by msgfmt and written into the program by the build.
struct CompiledCatalogue {
    const char* language;  // the .po file's name: "pl"
    const unsigned char* data;
    std::size_t size;
};

extern const CompiledCatalogue kCompiledCatalogues[];
extern const std::size_t kCompiledCatalogueCount;

}  // namespace telikon
