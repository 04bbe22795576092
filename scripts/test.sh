#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: a plain build, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, a bounded libFuzzer run, the Windows stage, and
# last the packages (built, checked, installed and removed again).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
jobs=$(nproc)
# Most tests wait on timers and pseudo-terminals rather than on the processor: twice as many at
# a time as there are processors shorten the plain build's tests by about a third (on two
# processors from 125 s to 65-80 s). Not so the sanitizer build's: there a send under
# AddressSanitizer, four at a time, once missed the time a verification has.
test_jobs=$((2 * jobs))
# shellcheck source=compiler-cache.sh
source scripts/compiler-cache.sh
# shellcheck source=step-lib.sh
source scripts/step-lib.sh

step "plain build"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache[@]}"
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$test_jobs"

step "AddressSanitizer and UndefinedBehaviorSanitizer build"
cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTELIKON_SANITIZE=ON \
    "${compiler_cache[@]}"
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

step "libFuzzer"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTELIKON_FUZZ=ON -DTELIKON_BUILD_GUI=OFF -DTELIKON_BUILD_TESTS=OFF \
    "${compiler_cache[@]}"
cmake --build build/fuzz -j "$jobs"
ctest --test-dir build/fuzz --output-on-failure

step "Windows (MinGW-w64 build under Wine)"
scripts/test-windows.sh

# After the Windows stage: the .msi takes its cross build.
step "Packages (.deb and .msi)"
scripts/test-packages.sh
