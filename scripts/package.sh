#!/usr/bin/env bash
# Builds the installers this machine can build and prints the path of each, one a line:
#
#   build/package/telikon_VERSION_ARCH.deb  the Debian way: dpkg-buildpackage from debian/, in a
#                                           copy of the sources in build/package/deb (its
#                                           .changes, .buildinfo and build.log stay there)
#   build/package/telikon-VERSION-x64.msi   wixl from packaging/windows/telikon.wxs with
#                                           telikon.exe and telikon-console.exe from the Windows
#                                           cross build, then msibuild for the PATH entry
#
# VERSION is CMake's project version (debian/changelog must name it too).
#
#   scripts/package.sh [--deb | --msi] [--out FOLDER]
#
# The cross build is TELIKON_WINDOWS_BUILD, else build/win, made or brought up to date by the
# Windows stage of scripts/test.sh (scripts/test-windows.sh --build-only): the .msi ships the
# build that stage tests. TELIKON_MSI_VERSION gives the .msi another version (the upgrade test
# builds a next one so). Progress and tool output go to standard error: standard output has the
# paths only.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# shellcheck source=step-lib.sh
source scripts/step-lib.sh
work=$root/build/package

want_deb=true
want_msi=true
out=$work
while [ $# -gt 0 ]; do
    case $1 in
    --deb) want_msi=false ;;
    --msi) want_deb=false ;;
    --out)
        [ $# -ge 2 ] || { echo "package.sh: --out needs a folder" >&2; exit 2; }
        out=$(realpath -m "$2")
        shift
        ;;
    *) echo "package.sh: unknown option $1 (--deb, --msi, --out FOLDER)" >&2; exit 2 ;;
    esac
    shift
done

if command -v apt-get >/dev/null; then
    scripts/install-deps.sh --packages >&2
fi
version=$(sed -n 's/^project(telikon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "package.sh: no project version in CMakeLists.txt" >&2; exit 1; }
mkdir -p "$out"

# The tracked files and the new ones not ignored, as they are in the working tree: what a commit
# of it would hold, without the build folders.
copy_sources() {
    local to=$1
    mkdir -p "$to"
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do
                if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
            done |
            tar --null --no-recursion -T - -cf - | tar -xf - -C "$to"
    else
        tar --exclude=./build --exclude=./.git -cf - . | tar -xf - -C "$to"
    fi
}

build_deb() {
    local changelog
    changelog=$(dpkg-parsechangelog -S Version)
    if [ "$changelog" != "$version" ]; then
        echo "package.sh: debian/changelog is at $changelog but CMakeLists.txt at $version:" \
            "add a changelog entry (dch -v $version)" >&2
        return 1
    fi
    # dpkg-buildpackage leaves its results beside the source folder: a copy here keeps them
    # out of the repository's parent.
    local deb=$work/deb
    local source=$deb/telikon-$version
    rm -rf "$deb"
    copy_sources "$source"
    step ".deb: dpkg-buildpackage in $source (log: $deb/build.log)" >&2
    # Through Debian's ccache links when ccache is there: a rebuild then takes seconds. debhelper
    # gives the build a HOME of its own, so the cache is named here.
    local path=$PATH
    local cache=
    if [ -d /usr/lib/ccache ] && command -v ccache >/dev/null; then
        path=/usr/lib/ccache:$PATH
        cache=$(ccache -k cache_dir)
    fi
    if ! (cd "$source" && PATH=$path CCACHE_DIR=$cache \
        DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage -us -uc -b) >"$deb/build.log" 2>&1; then
        tail -n 40 "$deb/build.log" >&2
        echo "package.sh: dpkg-buildpackage failed (whole log: $deb/build.log)" >&2
        return 1
    fi
    local name
    name=telikon_${version}_$(dpkg --print-architecture).deb
    if [ "$out" != "$deb" ]; then cp "$deb/$name" "$out/$name"; fi
    echo "$out/$name"
}

# The Windows cross build's folder, with telikon.exe and telikon-console.exe up to date in it.
windows_build() {
    local win=${TELIKON_WINDOWS_BUILD:-}
    if [ -n "$win" ]; then
        cmake --build "$win" -j "$(nproc)" --target telikon telikon-console >&2
    else
        win=build/win
        scripts/test-windows.sh --build-only >&2
    fi
    realpath "$win"
}

build_msi() {
    local msi_version=${TELIKON_MSI_VERSION:-$version}
    local win
    win=$(windows_build)
    step ".msi: wixl from packaging/windows/telikon.wxs, version $msi_version" >&2
    local stage=$work/msi-stage
    rm -rf "$stage"
    mkdir -p "$stage"
    # Without their debugging sections: the package carries the programs, not their symbols.
    x86_64-w64-mingw32-strip -o "$stage/telikon.exe" "$win/cli/telikon.exe"
    x86_64-w64-mingw32-strip -o "$stage/telikon-console.exe" \
        "$win/console/win32/telikon-console.exe"
    local msi=$out/telikon-$msi_version-x64.msi
    rm -f "$msi"
    # wixl takes File/@Source relative to the folder it runs in.
    (cd "$stage" && wixl -a x64 -D Version="$msi_version" -o "$msi" \
        "$root/packaging/windows/telikon.wxs") >&2
    # The install folder at the end of the system PATH while the tool is installed (wixl has no
    # Environment element): "=-*" sets it on install and takes it out on removal, system-wide;
    # "[~];" keeps what PATH held before.
    {
        printf 'Environment\tName\tValue\tComponent_\r\n'
        printf 's72\tl255\tL255\ts72\r\n'
        printf 'Environment\tEnvironment\r\n'
        printf 'SystemPath\t=-*PATH\t[~];[INSTALLDIR]\tTool\r\n'
    } >"$stage/Environment.idt"
    (cd "$stage" && msibuild "$msi" -i Environment.idt \
        -q "INSERT INTO InstallExecuteSequence (Action, Sequence)
            VALUES ('RemoveEnvironmentStrings', 3300)" \
        -q "INSERT INTO InstallExecuteSequence (Action, Sequence)
            VALUES ('WriteEnvironmentStrings', 5200)") >&2
    echo "$msi"
}

built=0
if $want_deb; then
    if command -v dpkg-buildpackage >/dev/null && command -v dh >/dev/null; then
        build_deb
        built=$((built + 1))
    else
        echo "package.sh: no dpkg-buildpackage and debhelper here: no .deb" >&2
    fi
fi
if $want_msi; then
    if command -v wixl >/dev/null && command -v msibuild >/dev/null &&
        command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
        build_msi
        built=$((built + 1))
    else
        echo "package.sh: no wixl, msibuild and MinGW-w64 here: no .msi" >&2
    fi
fi
[ "$built" -gt 0 ]
