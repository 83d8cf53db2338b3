#!/usr/bin/env bash
# Torvane.exe --version and --help, in a Wine prefix of its own (removed
# afterwards): each prints on standard output and ends with status 0 at once,
# without a display and with one (where no window may open).
#
#   program_test.sh WINE_RUN TORVANE_EXE VERSION
set -uo pipefail

wine_run=$1 program=$2 version=$3
work=$(mktemp -d)
export WINEPREFIX=$work/prefix HOME=$work/home
mkdir -p "$HOME"
cleanup() {
    "$wine_run" --shutdown >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for display in none virtual; do
    # A fresh prefix has no display; --prepare gives it its virtual one.
    if [ "$display" = virtual ]; then "$wine_run" --prepare || fail "no virtual display"; fi
    for option in --version --help; do
        out=$(timeout 60 "$wine_run" "$program" "$option" 2>"$work/err" | tr -d '\r')
        status=${PIPESTATUS[0]}
        [ "$status" -eq 0 ] || fail "Torvane.exe $option (display: $display) ended with $status: $(cat "$work/err")"
        case $option in
            --version) [ "$out" = "torvane $version" ] || fail "Torvane.exe --version says: $out" ;;
            --help)
                [ "${out#usage: torvane }" != "$out" ] || fail "Torvane.exe --help says: $out"
                grep -q -- '--version' <<<"$out" || fail "Torvane.exe --help names no --version"
                ;;
        esac
    done
done
if [ "$failures" -eq 0 ]; then echo "program: all held"; exit 0; fi
echo "program: $failures failed" >&2
exit 1
