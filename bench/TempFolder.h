#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace telikon::bench {

// A folder of the bench's own under /tmp, removed with everything in it at the end.
class TempFolder {
  public:
    // `name` says whose it is: /tmp/telikon-bench-NAME-XXXXXX. Says so on standard error when
    // it cannot be made.
    explicit TempFolder(const std::string& name) {
        std::string pattern = "/tmp/telikon-bench-" + name + "-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        } else {
            std::fprintf(stderr, "telikon-bench: cannot make a folder for the %s\n", name.c_str());
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace telikon::bench
