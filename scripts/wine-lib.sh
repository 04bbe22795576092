# shellcheck shell=bash
# Sourced by the scripts that run Windows programs under Wine, with WINEPREFIX and the rest of
# Wine's environment set by them. It brings what those scripts all share besides: the emulator's
# helpers (emulator-lib.sh) and the step reports (step-lib.sh).
# shellcheck source=emulator-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/emulator-lib.sh"
# shellcheck source=step-lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/step-lib.sh"

# wineboot may return before the server has written the registry to disk, and a program started
# into a prefix that lacks it or its system folder fails as though its files were missing.
wine_prefix_complete() {
    [ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/user.reg" ] &&
        [ -d "$WINEPREFIX/drive_c/windows/system32" ]
}

# Makes the prefix on its first start (or updates it), and returns once Wine has ended and the
# prefix is complete on disk. A first start that fails is tried once more with a fresh prefix;
# a second failure says what wineboot printed. No Wine server may be running for the prefix:
# one that does not end keeps the registry in memory.
wine_first_start() {
    local log status attempt
    log=$(mktemp)
    for attempt in 1 2; do
        status=0
        timeout 180 wineboot --init </dev/null >"$log" 2>&1 || status=$?
        # The server ends a few seconds after its last program and writes the registry then.
        if [ "$status" -eq 0 ]; then
            timeout 60 wineserver -w </dev/null >/dev/null 2>&1 || status=$?
        fi
        if [ "$status" -eq 0 ] && wine_prefix_complete; then
            rm -f "$log"
            return 0
        fi
        echo "telikon: Wine's start in $WINEPREFIX (attempt $attempt) failed: status $status," \
            "$(wine_prefix_complete && echo "prefix complete" || echo "prefix incomplete")" >&2
        timeout 30 wineserver -k </dev/null >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
    done
    echo "telikon: what wineboot printed:" >&2
    tail -n 20 "$log" >&2
    rm -f "$log"
    return 1
}
