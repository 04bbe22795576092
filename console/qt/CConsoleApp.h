#pragma once

#include <QApplication>
#include <QTranslator>
#include <optional>
#include <string>

namespace telikon {

// The command line after the program's name, as one text: the arguments joined by single blanks.
std::string ArgumentText(int argc, char** argv);

// The job of a `--station [JOB.tkj]` command line: nothing when the program starts as the
// console, an empty text for the station window without a job.
std::optional<std::string> StationJobArgument(int argc, char** argv);

// Whether Qt's own texts (the standard buttons, the file dialog, an edit's context menu) are in
// Polish: always for the console, the product's own Polish window; for the station window when
// the operator reads Polish, so the window is in one language whichever it is. The station's own
// buttons (its templates' and its question's Yes and No) are its catalogue's texts in either case;
// a station window opened from the console's menu shares the console's Polish file dialog.
bool QtTextsInPolish(bool stationWindow);

// Installs Qt's Polish catalogue (qtbase_pl.qm, from Qt's translations folder) through
// `translator`, which must outlive the application's windows; false when it is not there, and
// Qt's own texts stay English.
bool InstallQtPolish(QTranslator& translator);

// The application: runs the main console window, or the station window as the program's window,
// from start to exit. Nothing is saved and nothing is asked on the way out of the console.
class CConsoleApp {
  public:
    CConsoleApp(int& argc, char** argv);

    // Shows the main window and returns the process's exit code when it has ended.
    int Run();

  private:
    QApplication application_;
    QTranslator qtTexts_;
    std::string argumentText_;
    std::optional<std::string> stationJob_;
};

}  // namespace telikon
