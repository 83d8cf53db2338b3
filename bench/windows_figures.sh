#!/usr/bin/env bash
# Figures of the Windows build, not a test (run after scripts/test, or after
# building both trees):
#   - start-up to the filled window on the demo database: the Linux Torvane,
#     and Torvane.exe under Wine against a minimal window (bench/startup_wine.sh);
#   - the list-view filling and sorting 100 000 rows (listview_bench.exe);
#   - the sizes of the files in build-win/dist and of the installer, and a
#     silent install and removal of the installer in a fresh prefix.
#
#   bench/windows_figures.sh [BUILD-DIR [WINDOWS-BUILD-DIR]]   (build, build-win)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
win=$(cd "${2:-build-win}" && pwd)
dist=$win/dist
demo=$dist/demo.sqlite

echo "== the Linux build: start-up to a filled window"
bench/startup_time.sh "$build" "$demo"

echo "== the Windows build under Wine: start-up to a filled window"
bench/startup_wine.sh "$win"

export WINEPREFIX=$win/wineprefix-bench
unset TORVANE_WINE_DISPLAY
trap 'scripts/wine-run --shutdown' EXIT
scripts/wine-run --prepare

echo "== the list-view with 100 000 rows"
scripts/wine-run "$win/bin/listview_bench.exe"

echo "== the files shipped in $dist"
ls -l "$dist" | awk 'NR > 1 {printf "%-18s %10d bytes\n", $9, $5}'

echo "== the installer"
for msi in "$win"/Torvane-*-x64.msi; do
    [ -f "$msi" ] || continue
    printf '%-26s %10d bytes\n' "${msi##*/}" "$(stat -c %s "$msi")"
    # Silent install and removal in a prefix of their own, once Wine is up.
    scripts/wine-run --shutdown
    export WINEPREFIX=$win/wineprefix-bench-msi
    rm -rf "$WINEPREFIX"
    scripts/wine-run cmd /c exit 0
    start=$(date +%s.%N)
    scripts/wine-run msiexec /i "Z:${msi//\//\\}" /qn
    installed=$(date +%s.%N)
    scripts/wine-run msiexec /x "Z:${msi//\//\\}" /qn
    removed=$(date +%s.%N)
    awk -v a="$start" -v b="$installed" -v c="$removed" \
        'BEGIN {printf "msiexec /i /qn %.2f s, msiexec /x /qn %.2f s (Wine, one run)\n", b - a, c - b}'
    scripts/wine-run --shutdown
    rm -rf "$WINEPREFIX"
done
