#!/usr/bin/env bash
# The packaging stage of scripts/test.sh, after the Windows stage (the .msi takes its cross
# build): builds both packages with scripts/package.sh, then
#
#   the .deb: lintian on it and its build, desktop-file-validate and man --warnings on what it
#   holds; installs it with apt-get, runs the installed programs, asks xdg-mime which program
#   opens a .tkn file, purges it and checks that nothing it installed is left. This changes the
#   machine's packages: run it on a test machine (CI's is thrown away), as root or with sudo.
#
#   the .msi: under Wine, in a prefix of its own and without a display: installs it, checks the
#   files, the Start-menu link, the .tkn association and the PATH entry, runs the installed
#   programs (the tool also against the Linux emulator through TELIKON_COM1), installs the next
#   version over it (one copy stays) and removes that (nothing stays).
#
# The emulator comes from the Linux build, build/test or TELIKON_LINUX_BUILD. Every Wine step has
# a time limit.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=wine-lib.sh
source scripts/wine-lib.sh
linux=${TELIKON_LINUX_BUILD:-build/test}
started=$SECONDS

scripts/install-deps.sh --packages
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

fail() {
    echo "test-packages: FAILED: $*" >&2
    exit 1
}
passed() { echo "ok   $*"; }

work=$(mktemp -d)
emulator_pid=
stop_emulator() {
    if [ -n "$emulator_pid" ]; then
        kill "$emulator_pid" 2>/dev/null || true
        wait "$emulator_pid" 2>/dev/null || true
        emulator_pid=
    fi
}
finish() {
    stop_emulator
    if [ -n "${WINEPREFIX:-}" ]; then timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap finish EXIT

version=$(sed -n 's/^project(telikon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb=$root/build/package/telikon_${version}_$arch.deb
msi=$root/build/package/telikon-$version-x64.msi

step "packages: scripts/package.sh"
paths=$(scripts/package.sh)
[ "$paths" = "$deb"$'\n'"$msi" ] || fail "scripts/package.sh printed \"$paths\""
passed "scripts/package.sh: $(basename "$deb"), $(basename "$msi")"

step ".deb: lintian, desktop-file-validate, man --warnings"
lintian --fail-on error,warning "$root/build/package/deb/telikon_${version}_$arch.changes" ||
    fail "lintian"
passed "lintian: no error, no warning"
dpkg-deb -x "$deb" "$work/deb"
desktop-file-validate "$work/deb/usr/share/applications/telikon-console.desktop" ||
    fail "desktop-file-validate"
passed "desktop-file-validate"
pages=("$work"/deb/usr/share/man/man1/*.1.gz)
[ ${#pages[@]} -eq 3 ] || fail "manual pages: ${pages[*]}"
for page in "${pages[@]}"; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man --warnings $(basename "$page"): $warnings"
done
passed "man --warnings: ${#pages[@]} pages"

step ".deb: install, run, purge"
export DEBIAN_FRONTEND=noninteractive
# An installed package of the same version would make apt-get keep it, and test that instead.
if dpkg-query -W -f='${Status}' telikon 2>/dev/null | grep -q "ok installed"; then
    "${sudo[@]}" apt-get purge -y -q -o DPkg::Lock::Timeout=300 telikon >/dev/null
fi
"${sudo[@]}" apt-get install -y -q -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install $deb"; }
passed "apt-get install ./$(basename "$deb")"

[ "$(/usr/bin/telikon --version)" = "telikon $version" ] || fail "telikon --version"
[ "$(QT_QPA_PLATFORM=offscreen /usr/bin/telikon-console --version)" = \
    "telikon-console $version" ] || fail "telikon-console --version"
/usr/bin/telikon-emulator --help >/dev/null || fail "telikon-emulator --help"
passed "telikon, telikon-console --version: $version; telikon-emulator --help"
start_emulator /usr/bin/telikon-emulator "$work/emulator.out" || fail "telikon-emulator: no device"
reply=$(cd "$work" && TELIKON_COM1=$port XDG_CONFIG_HOME=$work/config \
    timeout 60 /usr/bin/telikon version --port COM1) || fail "telikon version: $reply"
stop_emulator
grep -q "TELIKv1.00" <<<"$reply" || fail "telikon version against telikon-emulator: $reply"
passed "telikon version --port COM1 against telikon-emulator"
# The window comes up and stays (what it needs at run time is there) until it is told to go.
mkdir -p "$work/window"
status=0
(cd "$work/window" && XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=offscreen \
    timeout 5 /usr/bin/telikon-console >/dev/null 2>&1) || status=$?
[ "$status" -eq 124 ] || fail "telikon-console ended by itself (status $status)"
passed "telikon-console runs (offscreen)"

grep -qx 'application/x-telikon-config:\*\.tkn' /usr/share/mime/globs ||
    fail "*.tkn is not in the shared MIME database"
default_app() {
    XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data \
        xdg-mime query default application/x-telikon-config
}
[ "$(default_app)" = "telikon-console.desktop" ] ||
    fail "xdg-mime: a .tkn file opens in \"$(default_app)\""
passed "*.tkn is application/x-telikon-config and opens in telikon-console.desktop"

mapfile -t owned < <(dpkg-query -L telikon)
"${sudo[@]}" apt-get purge -y -q -o DPkg::Lock::Timeout=300 telikon >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get purge telikon"; }
left=()
for path in "${owned[@]}"; do
    [ "$path" != "/." ] || continue
    [ -e "$path" ] || [ -L "$path" ] || continue
    # A folder another package holds too stays, as it should.
    if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
        continue
    fi
    left+=("$path")
done
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
[ -z "$(default_app)" ] || fail "after the purge a .tkn file still opens in $(default_app)"
! grep -q 'telikon' /usr/share/mime/globs || fail "*.tkn still in the shared MIME database"
passed "apt-get purge telikon: nothing of its ${#owned[@]} paths left"

step ".msi: under Wine"
export WINEPREFIX=$root/build/package/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
rm -rf "$WINEPREFIX"
wine_first_start
timeout 60 wineserver -p </dev/null >/dev/null 2>&1 || true
wine_run() { timeout --kill-after=5 120 wine "$@" </dev/null 2>/dev/null; }
# The value of a registry value, or nothing when the key or the value is not there.
reg_value() {
    local key=$1
    shift
    wine_run reg query "$key" "$@" | tr -d '\r' |
        sed -n 's/^ *[^ ].* *REG_[A-Z_]* *//p' || true
}
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
folder=$WINEPREFIX/drive_c/Program\ Files/TELIKON
shortcuts() { find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/*' -name '*TELIKON*'; }
installed_products() { wine_run reg query "$uninstall" /s | tr -d '\r' | grep -c 'DisplayName.*TELIKON' || true; }
path_before=$(reg_value "$environment" /v PATH)

wine_run msiexec /i "$msi" /qn || fail "msiexec /i $(basename "$msi")"
[ -f "$folder/telikon.exe" ] && [ -f "$folder/telikon-console.exe" ] ||
    fail "Program Files\\TELIKON: $(ls "$folder" 2>&1)"
[ "$(shortcuts | sed 's|.*/||')" = "Konsola TELIKON.lnk" ] ||
    fail "Start menu: \"$(shortcuts)\""
[ "$(reg_value 'HKCR\.tkn' /ve)" = "Telikon.Config" ] || fail "HKCR\\.tkn"
[ "$(reg_value 'HKCR\Telikon.Config\shell\open\command' /ve)" = \
    '"C:\Program Files\TELIKON\telikon-console.exe" "%1"' ] || fail "the .tkn open command"
[ "$(reg_value 'HKCR\Telikon.Config\DefaultIcon' /ve)" = \
    'C:\Program Files\TELIKON\telikon-console.exe,0' ] || fail "the .tkn icon"
[ "$(reg_value "$environment" /v PATH)" = "$path_before;C:\\Program Files\\TELIKON\\" ] ||
    fail "PATH: $(reg_value "$environment" /v PATH)"
passed "msiexec /i: Program Files\\TELIKON, \"Konsola TELIKON\", .tkn, PATH"

[ "$(wine_run 'C:\Program Files\TELIKON\telikon.exe' --version | tr -d '\r')" = \
    "telikon $version" ] || fail "the installed telikon.exe --version"
[ "$(wine_run 'C:\Program Files\TELIKON\telikon-console.exe' --version | tr -d '\r')" = \
    "telikon-console $version" ] || fail "the installed telikon-console.exe --version"
# "telikon" in a command prompt: found through the PATH entry.
[ "$(wine_run cmd /c 'telikon --version' | tr -d '\r')" = "telikon $version" ] ||
    fail "telikon --version in a command prompt"
passed "telikon.exe and telikon-console.exe --version: $version (telikon found through PATH)"
start_emulator "$linux/emulator/telikon-emulator" "$work/emulator.out" ||
    fail "$linux/emulator/telikon-emulator: no device"
reply=$(TELIKON_COM1=$port wine_run cmd /c 'telikon version --port COM1' | tr -d '\r') || true
stop_emulator
grep -q "TELIKv1.00" <<<"$reply" || fail "telikon.exe version against the emulator: $reply"
passed "the installed telikon.exe asks the emulator for its version through TELIKON_COM1"

# The next version: its third number one up.
IFS=. read -r major minor patch <<<"$version"
next=$major.${minor:-0}.$((${patch:-0} + 1))
next_msi=$(TELIKON_MSI_VERSION=$next scripts/package.sh --msi --out "$work/next")
wine_run msiexec /i "$next_msi" /qn || fail "msiexec /i $(basename "$next_msi") over $version"
[ "$(installed_products)" = 1 ] || fail "$(installed_products) products after the upgrade"
wine_run reg query "$uninstall" /s | tr -d '\r' | grep -q "DisplayVersion.*$next" ||
    fail "the installed version after the upgrade is not $next"
[ -f "$folder/telikon.exe" ] && [ "$(shortcuts | wc -l)" = 1 ] ||
    fail "after the upgrade: $(ls "$folder" 2>&1), $(shortcuts)"
[ "$(reg_value "$environment" /v PATH | grep -o 'TELIKON' | wc -l)" = 1 ] ||
    fail "PATH after the upgrade: $(reg_value "$environment" /v PATH)"
passed "msiexec /i $next over $version: one copy installed"

wine_run msiexec /x "$next_msi" /qn || fail "msiexec /x $(basename "$next_msi")"
[ ! -e "$folder" ] || fail "left after msiexec /x: $(find "$folder")"
[ -z "$(shortcuts)" ] || fail "left after msiexec /x: $(shortcuts)"
for key in 'HKCR\.tkn' 'HKCR\Telikon.Config' 'HKLM\Software\TELIKON'; do
    ! wine_run reg query "$key" >/dev/null || fail "left after msiexec /x: $key"
done
[ "$(installed_products)" = 0 ] || fail "still installed after msiexec /x"
# Wine takes the folder out of PATH but leaves its separator: empty elements do not count.
path_after=$(reg_value "$environment" /v PATH)
[ "$(tr -s ';' <<<"$path_after" | sed 's/;$//')" = "$path_before" ] ||
    fail "PATH after msiexec /x: $path_after"
passed "msiexec /x: files, link, association and PATH entry gone"

echo "== packaging stage: $((SECONDS - started)) s"
