#pragma once

namespace telikon::cli {

enum class StandardStream { Output, Error };

// True when the stream is a screen the user watches. For standard error also that it can show
// the progress bar (a carriage return and the erase-line sequence).
bool IsTerminal(StandardStream stream);

// Sets the process's console up for the tool's UTF-8 text and, where it can, for the bar's
// sequences. Called once at start; POSIX terminals need nothing.
void PrepareConsole();

}  // namespace telikon::cli
