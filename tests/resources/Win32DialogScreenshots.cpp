// Saves a picture of every dialog template as built for Win32, <folder>/<name>.bmp, from the
// screen as Wine (or Windows) shows it: scripts/test-win32-dialogs.sh --screenshots <folder>.

#include <windows.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "OpenDialog.h"
#include "TemplateList.h"
#include "Templates.h"
#include "Win32DialogBuilder.h"

namespace {

using namespace telikon;

// The window as it is on the screen, frame and menu included, as a 24-bit bottom-up BMP.
bool SaveWindow(HWND window, const std::string& path) {
    RECT rect;
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<char> pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, previous);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const int lines = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(),
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (lines != height)
        return false;

    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: win32_dialog_screenshots <folder>\n");
        return 2;
    }
    try {
        int failed = 0;
        for (const NamedTemplate& named : kTemplates) {
            win32::OpenDialog dialog(named.get());
            if (named.get().menuId == ConsoleMenuTemplate().id) {
                SetMenu(dialog.get(), win32::BuildMenu(ConsoleMenuTemplate()));
                dialog.Repaint();
            }
            const std::string path = std::string(argv[1]) + "/" + named.name + ".bmp";
            if (SaveWindow(dialog.get(), path)) {
                std::printf("%s\n", path.c_str());
            } else {
                std::fprintf(stderr, "telikon: cannot save %s\n", path.c_str());
                ++failed;
            }
        }
        return failed == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "telikon: %s\n", error.what());
        return 1;
    }
}
