#!/usr/bin/env bash
# Gathers the texts the code marks (Tr, TrContext, TrPlural, TrNoop) into po/telikon.pot and
# brings every po/<language>.po up to it: new texts appear there untranslated, texts gone from
# the code are dropped.
#
#   scripts/update-texts.sh          update the template and the catalogues
#   scripts/update-texts.sh --check  change nothing; fail if the template is out of date, or a
#                                    catalogue lacks a text, has one marked fuzzy, or a
#                                    translation whose places (%s, %1$s) differ from its text's
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-update}
maintainer=$(sed -n "s/^Maintainer: *//p" debian/control)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The programs' sources: not the tests, the test support or the benchmark.
find config link station report cli console editors emulator resources \
    \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort >"$work/sources"

xgettext --language=C++ --from-code=UTF-8 --files-from="$work/sources" \
    --keyword=Tr --keyword=TrNoop --keyword=TrContext:1c,2 --keyword=TrPlural:1,2 \
    --flag=Format:1:pass-c-format --flag=FormatText:1:pass-c-format \
    --add-comments=TRANSLATORS: --add-location=file --sort-by-file --no-wrap \
    --package-name=telikon --msgid-bugs-address="$maintainer" --copyright-holder= \
    --force-po --output="$work/telikon.pot"
# The date would make every run a change.
sed -i -e '/^"POT-Creation-Date:/d' -e 's/charset=CHARSET/charset=UTF-8/' "$work/telikon.pot"

if [ "$mode" = update ]; then
    cp "$work/telikon.pot" po/telikon.pot
    for po in po/*.po; do
        msgmerge --quiet --update --backup=none --no-wrap --no-fuzzy-matching "$po" po/telikon.pot
        msgattrib --no-wrap --no-obsolete --output-file="$po" "$po"
    done
    echo "po/telikon.pot: $(grep -c '^msgid ' po/telikon.pot) texts"
    for po in po/*.po; do
        printf '%s: ' "$po"
        msgfmt --check --statistics --output-file=/dev/null "$po"
    done
    exit 0
fi

status=0
if ! diff -u po/telikon.pot "$work/telikon.pot" >"$work/pot.diff"; then
    echo "po/telikon.pot is not the code's texts: run scripts/update-texts.sh" >&2
    head -40 "$work/pot.diff" >&2
    status=1
fi
for po in po/*.po; do
    if ! msgfmt --check --output-file=/dev/null "$po"; then
        echo "$po: a translation does not keep its text's places, or the file is damaged" >&2
        status=1
    fi
    if ! msgcmp "$po" "$work/telikon.pot" 2>"$work/msgcmp"; then
        echo "$po: texts of the code without a translation (msgattrib --untranslated $po):" >&2
        grep -E 'msgid|this message' "$work/msgcmp" | head -40 >&2
        status=1
    fi
    fuzzy=$(msgattrib --only-fuzzy --no-wrap "$po" | grep -c '^msgid ' || true)
    if [ "$fuzzy" -gt 0 ]; then
        echo "$po: $fuzzy entries marked fuzzy: check them and remove the mark" >&2
        status=1
    fi
done
exit $status
