#pragma once

// Every dialog template of the console and the editors, by a name fit for a test or a file.

#include <ostream>

#include "Templates.h"

namespace telikon {

struct NamedTemplate {
    const char* name;
    const DialogTemplate& (*get)();
};

inline void PrintTo(const NamedTemplate& named, std::ostream* out) {
    *out << named.name;
}

inline constexpr NamedTemplate kTemplates[] = {
    {"About", AboutDialogTemplate},
    {"Console", ConsoleDialogTemplate},
    {"GeneralSettings", GeneralSettingsTemplate},
    {"SmsTexts", SmsTextsTemplate},
    {"SmsCodes", SmsCodesTemplate},
    {"Reports", ReportsTemplate},
    {"InputLines", InputLinesTemplate},
    {"Station", StationDialogTemplate},
    {"Password", PasswordDialogTemplate},
};

}  // namespace telikon
