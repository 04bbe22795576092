#pragma once

#include <QApplication>
#include <string>

namespace telikon {

// The command line after the program's name, as one text: the arguments joined by single blanks.
std::string ArgumentText(int argc, char** argv);

// The application: runs the main console window from start to exit. Nothing is saved and
// nothing is asked on the way out.
class CConsoleApp {
  public:
    CConsoleApp(int& argc, char** argv);

    // Shows the main window and returns the process's exit code when it has ended.
    int Run();

  private:
    QApplication application_;
    std::string argumentText_;
};

}  // namespace telikon
