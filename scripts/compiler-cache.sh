# shellcheck shell=bash disable=SC2034
# Sourced by the test scripts: compiler_cache holds the CMake option that compiles through
# ccache when it is installed (scripts/install-deps.sh installs it). A first run gains nothing
# from it; a run after it on the same machine, also from another clone, compiles only what
# changed. Without ccache the option is given empty, so that a build folder configured with it
# does not keep asking for it.
compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
if command -v ccache >/dev/null; then
    compiler_cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths relative to the clone and the build folder left out of the key, so that a fresh
    # clone elsewhere finds its objects (their debug information then names the first clone's
    # folders).
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
    export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
fi
