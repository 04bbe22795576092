#pragma once

// What the windows say about the pages they write for people to read (the batch's report, the
// configuration sheet), in one place for both windows and both systems, and the local time the
// windows show and stamp pages with.

#include <ctime>
#include <string>
#include <string_view>

namespace telikon {

// A page written but not opened: the user can still open it by hand.
inline std::string PageNotOpenedMessage(std::string_view path) {
    return "Plik " + std::string(path) +
           " został zapisany, ale nie udało się otworzyć go w przeglądarce. Otwórz go ręcznie.";
}

// `at` in the system's local time as `format` (strftime's) gives it; empty when the system
// cannot tell it. Called on a window's thread only, so localtime's shared result is nobody
// else's.
std::string LocalTimeText(std::time_t at, const char* format);

}  // namespace telikon
