# Sourced by the test scripts: starts the Linux emulator in the background and waits until it
# names its pseudo-terminal. Sets `emulator_pid` and `port`; returns 1 when no device was named
# within 10 s. $1: the emulator program, $2: the file its output goes to, then any further
# options of the emulator.
start_emulator() {
    "$1" --quiet "${@:3}" </dev/null >"$2" 2>&1 &
    emulator_pid=$!
    port=
    for _ in $(seq 100); do
        port=$(head -n 1 "$2" 2>/dev/null || true)
        [ -n "$port" ] && return 0
        sleep 0.1
    done
    return 1
}
