#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Until the console window is there,
# "starting" means: create a sample configuration with `telikon new` and show it.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELIKON_BUILD_TESTS=OFF
cmake --build build/run -j "$(nproc)" --target telikon

sample=build/run/sample.tkn
build/run/cli/telikon new --force "$sample"
exec build/run/cli/telikon show "$sample"
