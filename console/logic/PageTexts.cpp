/*
 * Turns a moment into local-time text by a strftime format; empty when localtime fails.
 */
#include "PageTexts.h"

namespace telikon {

std::string LocalTimeText(std::time_t at, const char* format) {
    char text[32] = "";
    if (const std::tm* local = std::localtime(&at)) {
        std::strftime(text, sizeof text, format, local);
    }
    return text;
}

}  // namespace telikon
