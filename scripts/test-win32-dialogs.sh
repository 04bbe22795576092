#!/usr/bin/env bash
# The Win32 dialogs and menus built from the templates and the native settings editors, under
# Wine on a virtual X display: the last step of scripts/test-windows.sh, or on its own after a
# cross build:
#
#   scripts/test-win32-dialogs.sh [GoogleTest options]
#   scripts/test-win32-dialogs.sh --screenshots <folder>   (pictures instead, see below)
#
# The cross build is build/win, or TELIKON_WINDOWS_BUILD. After the dialogs, the end-to-end test
# of telikon-console.exe against two Linux emulators (from build/test, or TELIKON_LINUX_BUILD;
# the step is left out when there is none): one sound on COM1, one on COM2 that fails the
# verification of a send; then the station window (`telikon-console.exe --station JOB.tkj`) with
# a sound emulator on each of COM1 to COM7 and one on COM8 that fails the verification. With --screenshots, a PNG of each dialog template and
# of the windows telikon-console.exe shows in those tests go to <folder> (docs/screenshots/windows
# for the README).
#
# Runs in the build's Wine prefix with the Wine fonts in it (a dialog's font and its dialog
# units come from them), a virtual desktop (windows get their frames and menus) and the Polish
# locale (code page 1250, the dialogs' own). Every Wine step has a time limit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=wine-lib.sh
source scripts/wine-lib.sh
build=$(realpath "${TELIKON_WINDOWS_BUILD:-build/win}")
linux=${TELIKON_LINUX_BUILD:-build/test}
program=$build/tests/resources/test_win32_dialogs.exe
end_to_end=$build/tests/console/win32/test_win32_console_end_to_end.exe
station_end_to_end=$build/tests/console/win32/test_win32_station_end_to_end.exe
editors=$build/tests/editors/win32/test_win32_editors.exe
pictures=
if [ "${1:-}" = "--screenshots" ]; then
    [ -n "${2:-}" ] || { echo "telikon: --screenshots needs a folder" >&2; exit 2; }
    scripts/install-deps.sh --pictures
    mkdir -p "$2"
    program=$build/tests/resources/win32_dialog_screenshots.exe
    pictures=$(realpath "$2")
    editors=$build/tests/editors/win32/win32_editor_screenshots.exe
    # Wine shows the Linux file system as drive Z:.
    set -- "Z:${pictures//\//\\}"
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
emulators=()
ports=()
finish() {
    for pid in "${emulators[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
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

step "Windows: Wine's start in $WINEPREFIX (display :$display)"
# A Wine started headless by the steps before has no display: this one starts afresh.
timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
wine_first_start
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

step "Windows: Win32 dialogs and menus under Wine (display :$display)"
# Wine hands the program its arguments in the locale's character set: a folder name is UTF-8.
timeout 300 wine "$program" "$@" </dev/null
echo "== Win32 dialogs: $((SECONDS - started)) s"
if [ -z "$pictures" ]; then
    step "Windows: the station window's password box under Wine"
    timeout 120 wine "$build/tests/console/win32/test_win32_password_dialog.exe" </dev/null
fi
editors_started=$SECONDS
step "Windows: the native settings editors under Wine"
timeout 300 wine "$editors" "$@" </dev/null
if [ -z "$pictures" ]; then
    # The editors' refusals are the product's Polish words in an English user language too.
    LC_ALL=C.UTF-8 timeout 300 wine "$editors" --gtest_filter='Editors/Win32EditorFailureTest.*' \
        </dev/null
fi
echo "== Win32 editors: $((SECONDS - editors_started)) s"

# Wine saves what the screen shows as BMP; the pictures are kept as PNG.
pictures_to_png() {
    [ -n "$pictures" ] || return 0
    for bmp in "$pictures"/*.bmp; do
        [ -e "$bmp" ] || continue
        bmptopnm "$bmp" 2>/dev/null | pnmtopng -compression 9 >"${bmp%.bmp}.png" 2>/dev/null
        rm "$bmp"
    done
    echo "== pictures in $pictures"
}

emulator=$linux/emulator/telikon-emulator
if [ ! -x "$emulator" ]; then
    echo "telikon: no Linux build with the emulator in $linux: console end-to-end test left out"
    pictures_to_png
    exit 0
fi
end_to_end_started=$SECONDS
step "Windows: telikon-console.exe against the emulator under Wine"
# COM1 answers at the line rate, as a module does. COM2's memory is not all zero and it does not
# store the byte written to address 10: block 1 of a send never verifies there.
head -c 1024 /dev/zero | tr '\0' 'U' >"$work/module.bin"
for options in "--line-rate" "--image $work/module.bin --fault ignore-write:10"; do
    started_one=0
    # shellcheck disable=SC2086 # the options are words
    start_emulator "$emulator" "$work/com${#emulators[@]}.out" $options && started_one=1
    emulators+=("$emulator_pid")
    [ "$started_one" = 1 ] || { echo "telikon: the emulator named no device" >&2; exit 1; }
    ports+=("$port")
done
mkdir -p "$work/console"
console="Z:${build//\//\\}\\console\\win32\\telikon-console.exe"
TELIKON_COM1=${ports[0]} TELIKON_COM2=${ports[1]} timeout 900 wine "$end_to_end" "$console" \
    "Z:${work//\//\\}\\console" ${pictures:+"Z:${pictures//\//\\}"} </dev/null
echo "== telikon-console.exe end-to-end test: $((SECONDS - end_to_end_started)) s"

station_started=$SECONDS
step "Windows: the station window against eight emulators under Wine"
# Seven sound modules at the line rate on COM1 to COM7 of the station's own, COM6 and COM7 slow
# to answer (still working while the others are done), and on COM8 one that never verifies (as
# COM2 above): its tile shows a failure.
station_ports=()
for n in 1 2 3 4 5 6 7 8; do
    options=(--line-rate)
    case $n in
    6 | 7) options+=(--fault slow:100) ;;
    8) options=(--image "$work/module.bin" --fault ignore-write:10) ;;
    esac
    start_emulator "$emulator" "$work/station$n.out" "${options[@]}" ||
        { echo "telikon: the emulator named no device" >&2; exit 1; }
    emulators+=("$emulator_pid")
    station_ports+=("TELIKON_COM$n=$port")
done
mkdir -p "$work/station"
env "${station_ports[@]}" timeout 600 wine "$station_end_to_end" "$console" \
    "Z:${work//\//\\}\\station" ${pictures:+"Z:${pictures//\//\\}"} </dev/null
echo "== station window end-to-end test: $((SECONDS - station_started)) s"

pictures_to_png
