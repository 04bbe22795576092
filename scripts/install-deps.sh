#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and runs with; with --windows also
# the MinGW-w64 cross compiler and Wine, for the Windows build and its tests.
# Installs only what is missing; runs apt-get as root, or through sudo otherwise.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config
    clang libclang-rt-14-dev clang-format
    libgtest-dev libgmock-dev
    nlohmann-json3-dev libcli11-dev
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
    fonts-dejavu-core
    libsqlite3-dev libcsv-dev sqlite3
    libudev-dev umockdev libumockdev-dev
)
if [ "${1:-}" = "--windows" ]; then
    # tcl: SQLite's build generates its one-file source with tclsh (scripts/build-windows-libs.sh).
    packages+=(g++-mingw-w64-x86-64-posix wine wine64 tcl)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q -o DPkg::Lock::Timeout=300
# Another install may hold the package lock for a while; wait for it rather than fail.
"${sudo[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}"
