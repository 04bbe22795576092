// Saves a picture of every native editor with what it adds, and of the codes list, as Wine (or
// Windows) shows them: <folder>/<name>.bmp, for scripts/test-win32-dialogs.sh --screenshots.

#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>

#include "EditorIds.h"
#include "ImageLayout.h"
#include "PhoneNumber.h"
#include "RunningEditor.h"
#include "WindowPicture.h"

namespace {

using namespace telikon;
using win32::test::RunningEditor;

// One picture: the file name without extension and the editor shown in it.
struct Picture {
    const char* name;
    EditorKind kind;
};

constexpr Picture kPictures[] = {
    {"GeneralSettingsEditor", EditorKind::GeneralSettings},
    {"InputLinesEditor", EditorKind::InputLines},
    {"SmsTextsEditor", EditorKind::SmsTexts},
    {"ReportsEditor", EditorKind::Reports},
};

// Painted as it is now, and the painting given time to reach the screen.
void Repaint(HWND window) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Sleep(300);
}

// Writes folder/name.bmp; on success prints the path on its own line, on failure reports it and
// returns false.
bool Save(HWND window, const std::string& folder, const std::string& name) {
    Repaint(window);
    const std::string path = folder + "/" + name + ".bmp";
    if (!win32::SaveWindowPicture(window, path)) {
        std::fprintf(stderr, "telikon: cannot save %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32_editor_screenshots <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    try {
        int failed = 0;
        ConfigImage image{};
        // All editors open on this one image, so the general settings show a filled first phone
        // number.
        EncodePhoneNumber("+48601234567", image.data() + field::kPhone1);
        for (const Picture& picture : kPictures) {
            // Leaving the loop body destroys the editor, which posts Cancel and waits for its
            // thread before the next editor opens.
            RunningEditor editor(picture.kind, image);
            if (editor.dialog() == nullptr) {
                std::fprintf(stderr, "telikon: %s never showed\n", picture.name);
                ++failed;
                continue;
            }
            if (picture.kind == EditorKind::SmsTexts) {
                // One text that fits and one that does not: the counters in both colours.
                editor.SetText(sms_id::kL1On, L"Temp $174 C");
                // Stored, this text takes 47 bytes because each $ code counts as one, so its
                // counter shows more than 40.
                editor.SetText(sms_id::kL2On,
                               L"Stan linii $178, temperatura T1 $174 st.C, zbyt długo");
            }
            failed += Save(editor.dialog(), folder, picture.name) ? 0 : 1;
            if (picture.kind == EditorKind::SmsTexts) {
                // Posted, so this thread stays free to wait for the list the command opens.
                editor.Press(sms_id::kCodesList);
                HWND list =
                    win32::test::WaitForDialog(editor.threadId(), editor.dialog(), L"Dialog");
                // A missing list and a failed save each count once; Save is never reached with a
                // null window.
                failed += list != nullptr && Save(list, folder, "SmsCodesList") ? 0 : 1;
                if (list != nullptr) {
                    PostMessageW(list, WM_COMMAND, IDOK, 0);
                }
                // Waits for the list to close before the editor is destroyed; with no list this
                // returns at once.
                win32::test::WaitUntil([&] { return list == nullptr || !IsWindow(list); });
            }
        }
        // Exit code 1 when any picture is missing; 2 is kept for a wrong argument count.
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "telikon: %s\n", error.what());
        return 1;
    }
}
