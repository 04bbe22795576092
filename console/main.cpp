/*
 * Entry point: the command line goes to the app, whose Run result becomes the exit code.
 */
#include "CConsoleApp.h"

int main(int argc, char** argv) {
    telikon::CConsoleApp app(argc, argv);
    return app.Run();
}
