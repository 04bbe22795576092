/*
 * Builds a bench SQLite journal by wrapping the caller's attempt source: each attempt gets a
 * patterned configuration image with the unit's name written from byte 6. If making the journal
 * fails, the reason goes to standard error.
 */
#include "BenchJournals.h"

#include <algorithm>
#include <cstdio>

#include "SqliteJournal.h"

namespace telikon::bench {

bool MakeBenchJournal(const std::filesystem::path& path, int version,
                      const std::function<bool(station::Attempt&)>& next) {
    ConfigImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    const station::JournalStatus made =
        station::MakeSqliteJournal(path, version, [&](station::Attempt& attempt) {
            if (!next(attempt)) {
                return false;
            }
            // Names longer than the image less its first six bytes are cut short. For example,
            // "U-12" fills bytes 6 to 9.
            const std::size_t length = std::min(attempt.unit.size(), image.size() - 6);
            std::copy_n(attempt.unit.begin(), length, image.begin() + 6);
            attempt.image = image;
            return true;
        });
    if (!made.ok()) {
        std::fprintf(stderr, "telikon-bench: %s\n", made.reason().c_str());
    }
    return made.ok();
}

}  // namespace telikon::bench
