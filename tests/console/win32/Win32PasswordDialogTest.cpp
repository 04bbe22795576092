// The station window's password box under Wine, worked as an operator would from a timer on the
// box's own thread: it shows the window's question, hides what is typed (ES_PASSWORD), and gives
// the password for OK and nothing for Anuluj.

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "DialogBuilderTexts.h"
#include "StationIds.h"
#include "Templates.h"
#include "Win32PasswordDialog.h"
#include "Win32Text.h"

namespace telikon::win32 {
namespace {

namespace ids = station_ids;

constexpr char kPrompt[] = "Hasło roli station na serwerze db.example.com:";

std::function<void(HWND)>& Answer() {
    static std::function<void(HWND)> answer;
    return answer;
}

// The box's title in the user's language, as it is shown.
const std::string& Caption() {
    static const std::string caption = ShownTemplate(PasswordDialogTemplate()).caption;
    return caption;
}

// The box of this thread once it shows, answered once.
void CALLBACK AnswerWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND box = FindWindowW(L"#32770", WideFromUtf8(Caption()).c_str());
    if (box == nullptr || !IsWindowVisible(box)) {
        return;
    }
    KillTimer(nullptr, timer);
    Answer()(box);
}

std::optional<std::string> Ask(std::function<void(HWND)> answer) {
    Answer() = std::move(answer);
    SetTimer(nullptr, 0, 50, &AnswerWhenShown);
    return AskPassword(nullptr, kPrompt);
}

std::string TextOf(HWND window) {
    wchar_t text[256] = {};
    GetWindowTextW(window, text, 256);
    return Utf8FromWide(text);
}

TEST(Win32PasswordDialog, ShowsTheQuestionHidesTheTypingAndGivesThePassword) {
    const std::optional<std::string> given = Ask([](HWND box) {
        EXPECT_EQ(TextOf(GetDlgItem(box, ids::kPasswordPrompt)), kPrompt);
        const HWND edit = GetDlgItem(box, ids::kPasswordEdit);
        EXPECT_TRUE(GetWindowLongW(edit, GWL_STYLE) & ES_PASSWORD);
        EXPECT_NE(SendMessageW(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
        EXPECT_EQ(GetFocus(), edit);
        for (const wchar_t c : std::wstring(L"zażółć-1")) {
            SendMessageW(edit, WM_CHAR, c, 0);
        }
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(kIdOk, BN_CLICKED), 0);
    });
    EXPECT_EQ(given, std::optional<std::string>("zażółć-1"));
}

TEST(Win32PasswordDialog, AnulujGivesNothing) {
    const std::optional<std::string> given = Ask([](HWND box) {
        SendMessageW(GetDlgItem(box, ids::kPasswordEdit), WM_CHAR, L'x', 0);
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(kIdCancel, BN_CLICKED), 0);
    });
    EXPECT_EQ(given, std::nullopt);
}

}  // namespace
}  // namespace telikon::win32
