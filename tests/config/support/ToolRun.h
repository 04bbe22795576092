#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

namespace telikon::test {

// What a program run from a test printed and how it ended.
struct ToolRun {
    int code = -1;  // exit status, -1 when it did not exit normally
    std::string out;
    std::string err;
};

// The text quoted for the shell, whatever characters it holds.
inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Windows ends its text lines with CR LF; the lines are what must agree.
inline std::string UnixLines(const std::string& text) {
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            lines += text[i];
        }
    }
    return lines;
}

inline std::string TextOf(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = ReadBytes(file);
    return {bytes.begin(), bytes.end()};
}

// Runs `executable` in `dir` with the arguments and no standard input, stdout and stderr
// captured apart. `environment` ("NAME=value ...") is set for the program; `stdoutTo`, when
// given, is where stdout goes instead (`out` is then empty).
inline ToolRun RunTool(const std::string& executable, const TempDir& dir,
                       const std::vector<std::string>& args, const std::string& environment = "",
                       const std::string& stdoutTo = "") {
    std::string command =
        "cd " + ShellQuoted(dir.path()) + " && " + environment + " " + ShellQuoted(executable);
    for (const std::string& arg : args) {
        command += " " + ShellQuoted(arg);
    }
    const auto out = dir / ".out";
    const auto err = dir / ".err";
    command += " >" + (stdoutTo.empty() ? ShellQuoted(out) : stdoutTo) + " 2>" + ShellQuoted(err) +
               " </dev/null";
    const int status = std::system(command.c_str());
    ToolRun run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = TextOf(out);
    run.err = TextOf(err);
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(err, ignored);
    return run;
}

}  // namespace telikon::test
