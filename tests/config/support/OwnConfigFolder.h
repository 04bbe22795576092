#pragma once

// POSIX only: Windows keeps no port assignments yet.

#include <filesystem>

#include "ScopedEnvironment.h"
#include "TempDir.h"

namespace telikon::test {

// A configuration folder of the test program's own (XDG_CONFIG_HOME) for as long as it lives, so
// that no test reads or writes the user's own ~/.config/telikon: a test that runs the tool or
// opens COMn by number would otherwise take the user's port assignments. The programs a test
// starts (the tool, the emulator) inherit it. A test that needs a folder of its own for one case
// sets XDG_CONFIG_HOME again.
class OwnConfigFolder {
  public:
    const std::filesystem::path& path() const { return folder_.path(); }

  private:
    TempDir folder_;
    ScopedEnvironment variable_{"XDG_CONFIG_HOME", folder_.path().string()};
};

}  // namespace telikon::test
