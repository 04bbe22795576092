#include <cstring>
#include <iostream>

#include "CConsoleApp.h"
#include "ProgramVersion.h"

int main(int argc, char** argv) {
    // Answered before any window exists, so it needs no display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "telikon-console " << telikon::kProgramVersion << '\n';
        return std::cout.flush() ? 0 : 1;
    }
    telikon::CConsoleApp app(argc, argv);
    return app.Run();
}
