#include "CConsoleApp.h"

#include "AppIcon.h"
#include "CConsoleDialog.h"

namespace telikon {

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

// Qt takes its own options (such as -platform) out of argv; the rest is the argument text.
CConsoleApp::CConsoleApp(int& argc, char** argv)
    : application_(argc, argv), argumentText_(ArgumentText(argc, argv)) {
    QApplication::setDesktopFileName(QStringLiteral("telikon-console"));
    QApplication::setWindowIcon(ui::IconResource(ui::kApplicationIconId));
}

int CConsoleApp::Run() {
    CConsoleDialog window(argumentText_);
    window.exec();
    return 0;
}

}  // namespace telikon
