#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Fault.h"

namespace telikon::emulator {

struct EmulatorOptions {
    std::string device;      // empty: open a new pseudo-terminal
    std::string configFile;  // .tkn file to start from
    std::string imageFile;   // raw 1024-byte memory to start from
    std::string versionText = "1.00";
    std::vector<Fault> faults;
    std::string tracePath;   // written on exit when set
    std::string dumpPath;    // written on exit when set
    std::string swapFolder;  // set: play a bench of modules, each dumped here when taken off
    bool lineRate = false;   // replies at 1200 baud instead of at once
    bool quiet = false;
    bool help = false;
};

// Parses the arguments after the program's name. On failure returns nothing and says why.
std::optional<EmulatorOptions> ParseEmulatorOptions(const std::vector<std::string_view>& args,
                                                    std::string& error);

extern const char* const kEmulatorUsage;

}  // namespace telikon::emulator
