#pragma once

// What the windows say about the pages they write for people to read (the batch's report, the
// configuration sheet), in one place for both windows and both systems.

#include <string>
#include <string_view>

namespace telikon {

// A page written but not opened: the user can still open it by hand.
inline std::string PageNotOpenedMessage(std::string_view path) {
    return "Plik " + std::string(path) +
           " został zapisany, ale nie udało się otworzyć go w przeglądarce. Otwórz go ręcznie.";
}

}  // namespace telikon
