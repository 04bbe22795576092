#!/usr/bin/env bash
# Makes the example pages in docs/examples/ from a real batch: a station programs 24 units on eight
# emulated benches (two of which fail a module each, each in its own way),
# then `telikon report` draws its journal and `telikon journal --sheet` prints the sheet of one
# unit. Their pictures, as printed on A4, go to docs/screenshots/ (weasyprint and pdftoppm).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/emulator-lib.sh

build=${BUILD_DIR:-build/screenshots}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELIKON_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target telikon telikon-emulator
tool=$(realpath "$build/cli/telikon")
emulator=$build/emulator/telikon-emulator

work=$(mktemp -d)
pids=()
cleanup() {
    [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The table: the example table's form, for six housing estates of four flats each.
{
    echo "unit;phone1;pin;sms_report;t1_low;t1_high"
    n=0
    for estate in Zielone Słoneczne Leśne Parkowe Wiśniowe Klonowe; do
        for flat in 1/A 1/B 2/A 2/B; do
            n=$((n + 1))
            echo "Osiedle $estate $flat;+48600100$((200 + n));$((1200 + n));Raport: $estate $flat \$170;5;28"
        done
    done
} >"$work/units.csv"
"$tool" new "$work/szablon.tkn" >/dev/null

# Eight benches, six of them sound. Two fail their first module as a faulty module would, each
# in its own way: one never keeps the byte written to 0x14 (the first telephone number), the
# other answers every block read without its check byte. A module that failed stays on its
# bench, as an operator would leave it, so those benches make one attempt each.
faults=("" "" "" "" "" "" "--fault ignore-write:0x14" "--fault short-reply")
ports=()
for i in "${!faults[@]}"; do
    mkdir -p "$work/bench$i"
    # shellcheck disable=SC2086
    start_emulator "$emulator" "$work/emulator$i.out" --swap-modules "$work/bench$i" ${faults[$i]}
    pids+=("$emulator_pid")
    ports+=(--port "$port")
done

"$tool" station --template "$work/szablon.tkn" --units "$work/units.csv" \
    --journal "$work/journal.sqlite" "${ports[@]}" >"$work/station.out" || true

mkdir -p docs/examples docs/screenshots
# From the batch's folder, so that the pages name the journal as an operator would.
examples=$PWD/docs/examples
(
    cd "$work"
    "$tool" report journal.sqlite -o "$examples/report.html"
    "$tool" journal journal.sqlite --unit "Osiedle Zielone 1/A" --sheet "$examples/sheet.html"
)

# The pages as printed: first page of each at 80 dots an inch.
for page in report sheet; do
    weasyprint "docs/examples/$page.html" "$work/$page.pdf"
    pdftoppm -png -r 80 -f 1 -l 1 -singlefile "$work/$page.pdf" "docs/screenshots/$page"
done
echo "docs/examples/report.html, docs/examples/sheet.html and their pictures written"
