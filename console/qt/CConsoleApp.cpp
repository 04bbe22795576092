/*
 * Reads the command line, sets the application's desktop name and icon, and installs Qt's Polish
 * texts when QtTextsInPolish says so. Run then shows one modal window until it closes: the station
 * window when the first argument is --station, the console window otherwise. Qt removes its own
 * options from argv in the QApplication constructor, which runs first, so the helpers see only the
 * program's arguments.
 */
#include "CConsoleApp.h"

#include <QLibraryInfo>

#include "AppIcon.h"
#include "CConsoleDialog.h"
#include "CStationDialog.h"
#include "Texts.h"

namespace telikon {

// Example: argv {"telikon", "a.tkc", "/eeprom"} gives "a.tkc /eeprom"; argc 1 gives an empty text.
std::string ArgumentText(int argc, char** argv) {
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

std::optional<std::string> StationJobArgument(int argc, char** argv) {
    // --station counts only as the first argument. "--station" alone gives an empty job, and
    // arguments after the job are ignored.
    if (argc < 2 || std::string_view(argv[1]) != "--station") {
        return std::nullopt;
    }
    return argc > 2 ? std::string(argv[2]) : std::string();
}

bool QtTextsInPolish(bool stationWindow) {
    return !stationWindow || TextLanguage() == "pl";
}

bool InstallQtPolish(QTranslator& translator) {
    if (!translator.load(QStringLiteral("qtbase_pl"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

// Qt takes its own options (such as -platform) out of argv; the rest is the argument text.
CConsoleApp::CConsoleApp(int& argc, char** argv)
    : application_(argc, argv),
      argumentText_(ArgumentText(argc, argv)),
      stationJob_(StationJobArgument(argc, argv)) {
    QApplication::setDesktopFileName(QStringLiteral("telikon-console"));
    QApplication::setWindowIcon(ui::IconResource(ui::kApplicationIconId));
    // A missing catalogue is not an error here: Qt's texts simply stay English.
    if (QtTextsInPolish(stationJob_.has_value())) {
        InstallQtPolish(qtTexts_);
    }
}

int CConsoleApp::Run() {
    if (stationJob_) {
        CStationDialog station(*stationJob_);
        station.exec();
        // The exit code is 0 however the window was closed.
        return 0;
    }
    CConsoleDialog window(argumentText_);
    window.exec();
    return 0;
}

}  // namespace telikon
