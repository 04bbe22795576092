#!/usr/bin/env bash
# Renders every window of the console (main window, about box, the settings editors, the port
# assignments, the station window set up and running) to PNG files
# in docs/screenshots/, on Qt's offscreen platform: no display needed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/screenshots}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELIKON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target telikon-screenshots

mkdir -p docs/screenshots
# A fixed font setting and scale make the pictures the same from one machine to the next.
QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=1 QT_FONT_DPI=96 \
    "$build/console/qt/telikon-screenshots" docs/screenshots
