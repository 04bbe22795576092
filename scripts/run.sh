#!/usr/bin/env bash
# Installs what is missing, builds the console and starts it with the module emulator on COM1, so
# that reading, sending and asking for the version work without a module. Arguments are passed to
# the console (a configuration file to load at start, "/eeprom").
#
# With TELIKON_COM1 already set (a real module, or an emulator of your own) no emulator is
# started and the console uses that port.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELIKON_BUILD_TESTS=OFF
cmake --build build/run -j "$(nproc)" --target telikon-console telikon-emulator telikon

console=build/run/console/qt/telikon-console
emulator=build/run/emulator/telikon-emulator

emulator_pid=
workdir=$(mktemp -d)
stop_emulator() {
    if [ -n "$emulator_pid" ]; then
        kill "$emulator_pid" 2>/dev/null || true
        wait "$emulator_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap stop_emulator EXIT

if [ -n "${TELIKON_COM1:-}" ]; then
    echo "COM1 is $TELIKON_COM1 (TELIKON_COM1); no emulator started."
elif [ -x "$emulator" ]; then
    # The emulator prints the pseudo-terminal to open on its first line of output.
    "$emulator" --quiet </dev/null >"$workdir/emulator.out" 2>"$workdir/emulator.err" &
    emulator_pid=$!
    port=
    for _ in $(seq 100); do
        port=$(head -n 1 "$workdir/emulator.out" 2>/dev/null || true)
        [ -n "$port" ] && break
        kill -0 "$emulator_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "$port" ]; then
        export TELIKON_COM1=$port
        echo "Module emulator on COM1: $port"
    else
        echo "The module emulator did not start; COM1 is /dev/ttyS0." >&2
        cat "$workdir/emulator.err" >&2 || true
        emulator_pid=
    fi
else
    echo "No module emulator built; COM1 is /dev/ttyS0." >&2
fi

"$console" "$@"
