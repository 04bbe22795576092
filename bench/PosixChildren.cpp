/*
 * Starts child programs with a chosen standard output. RunChild also waits for them and reads the
 * wall time, CPU time and peak memory the kernel accounted to them, so the bench can time the
 * telikon program apart from itself.
 */
#include "PosixChildren.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchJournals.h"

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

ChildRun RunChild(const std::vector<std::string>& args) {
    ChildRun run;
    // The clock starts before the fork, so the wall time includes starting the program.
    const auto start = Clock::now();
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = Spawn(args, devNull);
    ::close(devNull);
    if (pid < 0) {
        return run;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) {
        return run;
    }
    run.seconds = SecondsSince(start);
    run.cpuSeconds = CpuSecondsOf(usage);
    run.peakMb = usage.ru_maxrss / 1024.0;  // kilobytes on Linux
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.ok = run.exitStatus == 0;
    return run;
}

}  // namespace telikon::bench
