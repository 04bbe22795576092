#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace telikon::bench {

// Starts `args[0]` with the rest as its arguments and `stdoutFd` as its standard output; the
// child's pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd);

struct ChildRun {
    bool ok = false;      // it ended by itself with status 0
    int exitStatus = -1;  // its status where it ended by itself
    double seconds = 0;
    double cpuSeconds = 0;  // beside the wall time: on a busy machine the two part
    double peakMb = 0;
};

// Runs a program with its standard output to /dev/null and waits for it: its time and the peak
// resident memory the system counted for it.
ChildRun RunChild(const std::vector<std::string>& args);

// User and system time together, in seconds.
double CpuSecondsOf(const rusage& usage);

}  // namespace telikon::bench
