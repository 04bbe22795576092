#!/usr/bin/env bash
# Runs the Windows build of the tool (build/win/cli/telikon.exe, or TELIKON_WINDOWS_EXE) under
# Wine with the arguments given: the end-to-end tests drive it through this script
# (TELIKON_WINDOWS_TOOL), and it serves by hand too:
#   TELIKON_COM1=/dev/pts/3 scripts/wine-telikon.sh version --port COM1
# Wine hands the Windows program its arguments in the locale's character set, so the locale is
# UTF-8 here whatever the caller's is. Its language is the caller's LC_ALL, English without one:
# Wine gives each process the user's interface language of its own environment, whatever the
# locale the prefix's wineserver was started in, so
#   LC_ALL=pl_PL.UTF-8 scripts/wine-telikon.sh show nosuch.tkn
# answers in Polish. Bounded in time: a Wine that hangs must not hang a test.
set -euo pipefail
exe=${TELIKON_WINDOWS_EXE:-$(dirname "$0")/../build/win/cli/telikon.exe}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
language=${LC_ALL:-C}
language=${language%%[.@]*}
case $language in POSIX | "") language=C ;; esac
export LC_ALL=$language.UTF-8
export WINEDEBUG=${WINEDEBUG:--all}
exec timeout --kill-after=5 "${TELIKON_WINE_TIMEOUT:-180}" "$wine" "$exe" "$@"
