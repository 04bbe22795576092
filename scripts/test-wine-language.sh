#!/usr/bin/env bash
# telikon.exe under Wine speaks the user's language: run once with a Polish and once with an
# English user language (LC_ALL in the Wine process's environment, which Wine turns into the
# user's interface language), the batch report it writes and a refusal it prints are in that
# language, and the refusal's exit status is the same in both. A step of scripts/test-windows.sh,
# or on its own after a cross build (the build's Wine prefix, or WINEPREFIX):
#
#   scripts/test-wine-language.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export WINEPREFIX=${WINEPREFIX:-$root/build/win/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp tests/station/fixtures/journal-without-images.sqlite "$work/journal.sqlite"

failures=0
fail() {
    echo "test-wine-language.sh: $*" >&2
    failures=$((failures + 1))
}

# Runs telikon.exe in $work with the user language $1; its status in $status, its error in
# $work/err.
status=0
tool() {
    local language=$1
    shift
    status=0
    (cd "$work" && LC_ALL=$language "$root/scripts/wine-telikon.sh" "$@") \
        </dev/null >"$work/out" 2>"$work/err" || status=$?
}

# language  page's lang  its title      the refusal's words
cases=(
    "pl_PL.UTF-8 pl Raport_partii nie_można_zapisać"
    "C.UTF-8 en Batch_report cannot_save"
)
refused=()
for case in "${cases[@]}"; do
    read -r language lang title refusal <<<"$case"
    title=${title//_/ }
    refusal=${refusal//_/ }
    tool "$language" report journal.sqlite --output "report-$lang.html"
    if [ "$status" -ne 0 ]; then
        fail "$language: report ended with $status: $(cat "$work/err")"
    elif ! grep -q "^<html lang=\"$lang\">" "$work/report-$lang.html" ||
        ! grep -q "<h1>$title</h1>" "$work/report-$lang.html"; then
        fail "$language: the page is not in its language (lang=\"$lang\", \"$title\"):" \
            "$(grep -m1 '<h1>' "$work/report-$lang.html")"
    fi
    tool "$language" report journal.sqlite --output no-such-folder/report.html
    refused+=("$status")
    if ! grep -q "report.html: $refusal: " "$work/err"; then
        fail "$language: the refusal does not say \"$refusal\": $(cat "$work/err")"
    fi
done
if [ "${refused[0]}" -eq 0 ] || [ "${refused[0]}" -ne "${refused[1]}" ]; then
    fail "a refused report ends with ${refused[0]} in Polish and ${refused[1]} in English"
fi
[ "$failures" -eq 0 ] && echo "telikon.exe under Wine: Polish and English as the user's language"
exit $((failures > 0))
