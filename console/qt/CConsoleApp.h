#pragma once

#include <QApplication>
#include <optional>
#include <string>

namespace telikon {

// The command line after the program's name, as one text: the arguments joined by single blanks.
std::string ArgumentText(int argc, char** argv);

// The job of a `--station [JOB.tkj]` command line: nothing when the program starts as the
// console, an empty text for the station window without a job.
std::optional<std::string> StationJobArgument(int argc, char** argv);

// The application: runs the main console window, or the station window as the program's window,
// from start to exit. Nothing is saved and nothing is asked on the way out of the console.
class CConsoleApp {
  public:
    CConsoleApp(int& argc, char** argv);

    // Shows the main window and returns the process's exit code when it has ended.
    int Run();

  private:
    QApplication application_;
    std::string argumentText_;
    std::optional<std::string> stationJob_;
};

}  // namespace telikon
