/*
 * Checks whether standard output or standard error is a terminal with isatty; POSIX needs no
 * console setup.
 */
#include <unistd.h>

#include "Terminal.h"

namespace telikon::cli {

bool IsTerminal(StandardStream stream) {
    return ::isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

void PrepareConsole() {}

}  // namespace telikon::cli
