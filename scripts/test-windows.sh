#!/usr/bin/env bash
# The Windows stage of scripts/test.sh: builds SQLite, libcsv, libpq and OpenSSL for MinGW-w64 from
# Debian's sources (scripts/build-windows-libs.sh, once), cross-builds the core, the tests and
# telikon.exe with MinGW-w64, checks that the programs need no DLL but Windows' own, runs the
# config, link and station tests under Wine, then the tool's end-to-end tests (the station's and
# the shared floor's too, over TLS to the tests' PostgreSQL server) against telikon.exe under Wine
# with the Linux emulator on pseudo-terminals, telikon.exe in a Polish and in an English user
# language (scripts/test-wine-language.sh), prints what a paced send costs in CPU, and last
# checks the Win32 dialogs under Wine on a virtual display (scripts/test-win32-dialogs.sh). Needs a
# Linux build with the tests (for the emulator and the end-to-end test program): build/test, which
# scripts/test.sh makes first, or TELIKON_LINUX_BUILD.
#
#   scripts/test-windows.sh [--build-only]
#
# --build-only stops after the cross build: scripts/package.sh makes its .msi so, from the very
# build this stage tests.
#
# Every Wine step has a time limit: a Wine that waits for something never says so.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=compiler-cache.sh
source scripts/compiler-cache.sh
# shellcheck source=wine-lib.sh
source scripts/wine-lib.sh
linux=${TELIKON_LINUX_BUILD:-build/test}
started=$SECONDS
build_only=false
case ${1:-} in
"") ;;
--build-only) build_only=true ;;
*) echo "test-windows.sh: unknown option $1 (--build-only)" >&2; exit 2 ;;
esac

scripts/install-deps.sh --windows

step "Windows: GoogleTest for MinGW-w64"
gtest=build/win-gtest
if [ ! -f "$gtest/install/lib/cmake/GTest/GTestConfig.cmake" ]; then
    cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$root/$gtest/install" -DBUILD_GMOCK=OFF "${compiler_cache[@]}" \
        >/dev/null
    cmake --build "$gtest/build" -j "$(nproc)"
    cmake --install "$gtest/build" >/dev/null
fi

step "Windows: SQLite, libcsv, libpq and OpenSSL for MinGW-w64 from Debian's sources"
scripts/build-windows-libs.sh build/win-libs

step "Windows: cross build"
cmake -S . -B build/win -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DGTest_DIR="$root/$gtest/install/lib/cmake/GTest" \
    -DTELIKON_WINDOWS_LIBS="$root/build/win-libs" "${compiler_cache[@]}"
cmake --build build/win -j "$(nproc)"

step "Windows: the programs need only Windows' own DLLs"
# Everything else is linked in: a program copied alone onto a machine must start there.
system_dlls=(advapi32 bcrypt comctl32 comdlg32 crypt32 gdi32 kernel32 msvcrt ole32 oleaut32
    secur32 setupapi shell32 user32 ws2_32)
foreign=0
for program in build/win/cli/telikon.exe build/win/console/win32/telikon-console.exe; do
    for dll in $(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' |
        tr '[:upper:]' '[:lower:]'); do
        if [[ " ${system_dlls[*]} " != *" ${dll%.dll} "* ]]; then
            echo "$program needs $dll, which Windows does not have" >&2
            foreign=1
        fi
    done
done
[ "$foreign" -eq 0 ]
if $build_only; then exit 0; fi

# A prefix of our own, headless, without the .NET and browser engines Wine would offer to fetch.
export WINEPREFIX=$root/build/win/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() { timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true; }
trap stop_wine EXIT
step "Windows: Wine's start in $WINEPREFIX"
stop_wine
wine_first_start
# Started apart with every stream on /dev/null: the services Wine starts would otherwise hold
# ctest's output pipe open and keep it waiting long after the tests ended.
# (It refuses to start when one already serves this prefix, which is as good.)
timeout 60 wineserver -p </dev/null >/dev/null 2>&1 || true
# The first start of a program in a new prefix is slow; the tests should not pay for it.
timeout 120 scripts/wine-telikon.sh --help </dev/null >/dev/null 2>&1 || true

step "Windows: config, link and station tests under Wine"
timeout 900 ctest --test-dir build/win --output-on-failure -j "$(nproc)" --timeout 120

step "Windows: telikon.exe against the emulator under Wine"
# Under Wine the first connection of a test that starts together with others is sometimes
# refused by a slow start; a second run decides. The tests read the tool's English: the user's
# language is English whatever the caller's.
LC_ALL=C.UTF-8 TELIKON_WINDOWS_TOOL=$root/scripts/wine-telikon.sh timeout 1200 \
    ctest --test-dir "$linux" -L end-to-end --output-on-failure -j "$(nproc)" \
    --repeat until-pass:2

step "Windows: telikon.exe in a Polish and in an English user language under Wine"
timeout 600 scripts/test-wine-language.sh

step "Windows: CPU time of a paced send under Wine"
work=$(mktemp -d)
emulator_pid=
finish() {
    [ -n "$emulator_pid" ] && kill "$emulator_pid" 2>/dev/null && wait "$emulator_pid" 2>/dev/null
    rm -rf "$work"
    stop_wine
}
trap finish EXIT
start_emulator "$linux/emulator/telikon-emulator" "$work/emulator.out" || true
"$linux/cli/telikon" new "$work/c.tkn" >/dev/null
TIMEFORMAT='%R %U %S'
times=$( { time scripts/wine-telikon.sh send --port "$port" "$work/c.tkn" >/dev/null 2>&1; } 2>&1)
read -r wall user kernel <<<"$times"
awk -v wall="$wall" -v user="$user" -v kernel="$kernel" 'BEGIN {
    cpu = user + kernel
    printf "paced send under Wine: wall %.2f s, CPU %.2f s (%.1f %% of the wall time)\n",
        wall, cpu, 100 * cpu / wall
}'

# The Win32 dialogs need a display: Wine starts again there, on a virtual X server of its own.
stop_wine
TELIKON_WINDOWS_BUILD=$root/build/win TELIKON_LINUX_BUILD=$linux scripts/test-win32-dialogs.sh

echo "== Windows stage: $((SECONDS - started)) s"
