#!/usr/bin/env bash
# The Win32 dialogs and menus built from the templates and the native settings editors, under
# Wine on a virtual X display: the last step of scripts/test-windows.sh, or on its own after a
# cross build:
#
#   scripts/test-win32-dialogs.sh [GoogleTest options]
#   scripts/test-win32-dialogs.sh --screenshots <folder>   (a .bmp of each dialog and editor)
#
# The cross build is build/win, or TELIKON_WINDOWS_BUILD. After the dialogs, a smoke test of
# telikon-console.exe against the Linux emulator (from build/test, or TELIKON_LINUX_BUILD; the
# step is left out when there is none, and with --screenshots).
#
# Runs in the build's Wine prefix with the Wine fonts in it (a dialog's font and its dialog
# units come from them), a virtual desktop (windows get their frames and menus) and the Polish
# locale (code page 1250, the dialogs' own). Every Wine step has a time limit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=emulator-lib.sh
source scripts/emulator-lib.sh
build=$(realpath "${TELIKON_WINDOWS_BUILD:-build/win}")
linux=${TELIKON_LINUX_BUILD:-build/test}
program=$build/tests/resources/test_win32_dialogs.exe
editors=$build/tests/editors/win32/test_win32_editors.exe
smoke=$build/tests/console/win32/test_win32_console_smoke.exe
if [ "${1:-}" = "--screenshots" ]; then
    [ -n "${2:-}" ] || { echo "telikon: --screenshots needs a folder" >&2; exit 2; }
    mkdir -p "$2"
    program=$build/tests/resources/win32_dialog_screenshots.exe
    editors=$build/tests/editors/win32/win32_editor_screenshots.exe
    # Wine shows the Linux file system as drive Z:.
    folder=$(realpath "$2")
    set -- "Z:${folder//\//\\}"
    smoke=
fi
started=$SECONDS
for needed in "$program" "$editors"; do
    [ -f "$needed" ] || { echo "telikon: $needed is missing (cross build first)" >&2; exit 1; }
done

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=pl_PL.UTF-8
unset WAYLAND_DISPLAY

work=$(mktemp -d)
xvfb_pid=
emulator_pid=
finish() {
    if [ -n "$emulator_pid" ]; then
        kill "$emulator_pid" 2>/dev/null || true
        wait "$emulator_pid" 2>/dev/null || true
    fi
    timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT

# Xvfb picks a free display itself and names it on the pipe once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" \
    </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
read -r -t 30 display <"$work/display" || true
if [ -z "$display" ]; then
    echo "telikon: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=:$display

# A Wine started headless by the steps before has no display: this one starts afresh.
timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
timeout 60 wineserver -p </dev/null >/dev/null 2>&1 || true
timeout 180 wineboot --init </dev/null >/dev/null 2>&1
fonts=$WINEPREFIX/drive_c/windows/Fonts
mkdir -p "$fonts"
for font in /usr/share/wine/fonts/*; do
    [ -e "$fonts/${font##*/}" ] || cp "$font" "$fonts/"
done
timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
    </dev/null >/dev/null 2>&1
timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
    </dev/null >/dev/null 2>&1
# The desktop is made by the first program that shows a window, from the settings it finds then.
timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
timeout 60 wineserver -p </dev/null >/dev/null 2>&1 || true

echo "== Windows: Win32 dialogs and menus under Wine (display :$display)"
# Wine hands the program its arguments in the locale's character set: a folder name is UTF-8.
timeout 300 wine "$program" "$@" </dev/null
echo "== Win32 dialogs: $((SECONDS - started)) s"
editors_started=$SECONDS
echo "== Windows: the native settings editors under Wine"
timeout 300 wine "$editors" "$@" </dev/null
echo "== Win32 editors: $((SECONDS - editors_started)) s"

[ -n "$smoke" ] || exit 0
emulator=$linux/emulator/telikon-emulator
if [ ! -x "$emulator" ] || [ ! -x "$linux/cli/telikon" ]; then
    echo "telikon: no Linux build with the emulator in $linux: console smoke test left out"
    exit 0
fi
smoke_started=$SECONDS
echo "== Windows: telikon-console.exe against the emulator under Wine"
start_emulator "$emulator" "$work/emulator.out" ||
    { echo "telikon: the emulator named no device" >&2; exit 1; }
"$linux/cli/telikon" new "$work/start.tkn" >/dev/null
start_file="Z:${work//\//\\}\\start.tkn"
console="Z:${build//\//\\}\\console\\win32\\telikon-console.exe"
TELIKON_COM1=$port timeout 180 wine "$smoke" "$console" "$start_file" </dev/null
echo "== telikon-console.exe smoke test: $((SECONDS - smoke_started)) s"
