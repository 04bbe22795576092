#include "PosixChildren.h"

#include <unistd.h>

namespace telikon::bench {

pid_t Spawn(const std::vector<std::string>& args, int stdoutFd) {
    // Made before the fork: the bench has threads, and the child only duplicates and execs.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(stdoutFd, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

double CpuSecondsOf(const rusage& usage) {
    auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace telikon::bench
