#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace telikon::bench {

// Starts `args[0]` with the rest as its arguments and `stdoutFd` as its standard output; the
// child's pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd);

// User and system time together, in seconds.
double CpuSecondsOf(const rusage& usage);

}  // namespace telikon::bench
