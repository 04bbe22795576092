// Saves a picture of every dialog template as built for Win32, <folder>/<name>.bmp, from the
// screen as Wine (or Windows) shows it: scripts/test-win32-dialogs.sh --screenshots <folder>.

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "OpenDialog.h"
#include "TemplateList.h"
#include "Templates.h"
#include "Win32DialogBuilder.h"
#include "WindowPicture.h"

using namespace telikon;

// Exactly one argument, the folder, is accepted; anything else prints the usage and ends with
// status 2, kept apart from the 1 of a failed save or a thrown error.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32_dialog_screenshots <folder>\n");
        return 2;
    }
    try {
        int failed = 0;
        for (const NamedTemplate& named : kTemplates) {
            win32::OpenDialog dialog(named.get());
            // Only the template whose menu id is the console menu's gets the menu bar, and Repaint
            // waits for it to be painted again so the bar is in the picture.
            if (named.get().menuId == ConsoleMenuTemplate().id) {
                SetMenu(dialog.get(), win32::BuildMenu(ConsoleMenuTemplate()));
                dialog.Repaint();
            }
            const std::string path = std::string(argv[1]) + "/" + named.name + ".bmp";
            if (win32::SaveWindow(dialog.get(), path)) {
                std::printf("%s\n", path.c_str());
            } else {
                std::fprintf(stderr, "telikon: cannot save %s\n", path.c_str());
                // A failed save is counted and the loop goes on, so the other pictures are still
                // written; any failure makes the exit status 1.
                ++failed;
            }
        }
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "telikon: %s\n", error.what());
        return 1;
    }
}
