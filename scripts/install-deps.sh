#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with; with --windows also
# the MinGW-w64 cross compiler and Wine, for the Windows build and its tests; with --pictures
# what the pictures of the Windows windows and of the example pages need; with --packages the Windows ones and the tools
# that build and check the .deb and the .msi (scripts/package.sh).
# Installs only what is missing; runs apt-get as root, or through sudo otherwise.
set -euo pipefail

windows=false
pictures=false
packaging=false
for option in "$@"; do
    case $option in
    --windows) windows=true ;;
    --pictures) pictures=true ;;
    --packages) windows=true packaging=true ;;
    *)
        echo "usage: scripts/install-deps.sh [--windows] [--pictures] [--packages]" >&2
        exit 2
        ;;
    esac
done

packages=(
    build-essential cmake ninja-build pkg-config ccache
    # clang-format 15: the first to read .clang-format's InsertBraces.
    clang libclang-rt-14-dev clang-format-15
    libgtest-dev libgmock-dev
    nlohmann-json3-dev libcli11-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    # The station window's sounds: libcanberra and the theme that has "complete" and "dialog-error".
    libcanberra-dev sound-theme-freedesktop
    fonts-dejavu-core
    libsqlite3-dev libcsv-dev sqlite3
    libudev-dev umockdev libumockdev-dev
    # The station's shared journal, and the server its tests start in a folder of their own.
    libpq-dev postgresql
    # xmllint: the report test parses the batch report's page and its charts.
    libxml2-utils
    # The catalogues of texts: xgettext gathers them, msgfmt checks and compiles them; Qt's own
    # texts (its dialogs' buttons) in Polish.
    gettext qt6-translations-l10n
)
if $windows; then
    # tcl: SQLite's build generates its one-file source with tclsh (scripts/build-windows-libs.sh).
    # xvfb, fonts-wine and the Polish locale: the Win32 dialogs are tested under Wine on a
    # virtual display, with the dialog fonts and code page 1250 of a Polish Windows. librsvg2-bin
    # and icoutils make telikon-console.exe's icon from its SVG.
    packages+=(g++-mingw-w64-x86-64-posix wine wine64 tcl xvfb fonts-wine locales
        librsvg2-bin icoutils)
fi
if $pictures; then
    # netpbm: the pictures of the Windows windows, from Wine's BMP to PNG. weasyprint and
    # poppler-utils: the example report and sheet printed to PDF and their first pages to PNG
    # (scripts/examples.sh).
    packages+=(netpbm weasyprint poppler-utils)
fi
if $packaging; then
    # The .deb is built with debhelper and checked with lintian, desktop-file-validate and man;
    # xdg-utils answers which program opens a .tkn file. The .msi is built with wixl and
    # msibuild (msitools).
    packages+=(debhelper dpkg-dev fakeroot lintian desktop-file-utils shared-mime-info man-db
        xdg-utils wixl msitools)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q -o DPkg::Lock::Timeout=300
    # Another install may hold the package lock for a while; wait for it rather than fail.
    "${sudo[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 \
        "${missing[@]}"
fi

# Debian's locales package generates only the locales named in /etc/locale.gen.
if $windows && ! locale -a 2>/dev/null | grep -qix 'pl_PL\.utf-\?8'; then
    echo "Generating the pl_PL.UTF-8 locale"
    "${sudo[@]}" sed -i 's/^# *\(pl_PL\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^pl_PL\.UTF-8 UTF-8' /etc/locale.gen ||
        echo 'pl_PL.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo[@]}" locale-gen
fi
