#!/usr/bin/env bash
# Start-up of Torvane.exe under Wine against the least a Windows program does
# to show a window with a list-view (bench/win32/minimal_window.cpp): each
# timed by startup_probe.exe from its start until its window is filled and
# back at its message loop. Both run on a virtual display without a window
# manager, as the window tests do, and then with one (evilwm, when installed),
# as on a user's desktop. Prints each figure and the ratio.
#
#   bench/startup_wine.sh [WINDOWS-BUILD-DIR [DATABASE.sqlite]]   (build-win, its demo)
#
# RUNS=N times each program N times and takes the median (one run by default,
# after one run of each that is not counted: the files are then in the cache).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$(cd "${1:-build-win}" && pwd)
dist=$win/dist
database=$(realpath "${2:-$dist/demo.sqlite}")
runs=${RUNS:-1}
bin=$win/bin
for f in "$bin/startup_probe.exe" "$bin/minimal_window.exe" "$dist/Torvane.exe"; do
  [ -f "$f" ] || { echo "startup_wine.sh: $f is missing (build windows_dist, minimal_window and startup_probe)" >&2; exit 2; }
done
winpath() { local p; p=$(realpath "$1"); echo "Z:${p//\//\\}"; }

export WINEPREFIX=$win/wineprefix-startup
unset TORVANE_WINE_DISPLAY
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  "$root/scripts/wine-run" --shutdown
}
trap cleanup EXIT

# One figure: the median of `runs` runs of the probe on `program`.
measure() {
  local program=$1 figures=() i
  for ((i = 0; i < runs; i++)); do
    figures+=("$(cd "$dist" && "$root/scripts/wine-run" "$(winpath "$bin/startup_probe.exe")" \
                 "$(winpath "$program")" | awk '{print $1}')")
  done
  printf '%s\n' "${figures[@]}" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'
}

compare() {  # what the desktop is
  local minimal torvane
  # The first run of each reads the files from disk: not counted.
  measure "$bin/minimal_window.exe" >/dev/null
  measure "$dist/Torvane.exe" >/dev/null
  minimal=$(measure "$bin/minimal_window.exe")
  torvane=$(measure "$dist/Torvane.exe")
  awk -v what="$1" -v m="$minimal" -v t="$torvane" -v n="$runs" 'BEGIN {
    printf "%s (%s run%s each):\n", what, n, n == 1 ? "" : "s, median"
    printf "  minimal window with a list-view  %6.3f s\n", m
    printf "  Torvane.exe to its filled window %6.3f s  (%.2fx the minimal window)\n", t, t / m
  }'
}

"$root/scripts/wine-run" --prepare
"$root/scripts/wine-run" regsvr32 /s "$(winpath "$dist/Registry.dll")"
"$root/scripts/wine-run" "$bin/torvane-seed-settings.exe" "sqlite:$(winpath "$database")" >/dev/null
DISPLAY=$(sed -n 1p "$WINEPREFIX.display")
export DISPLAY
# Wine's own start (its server, the desktop) is kept out: the server stays up
# between the programs, as it does in a user's session.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
"$root/scripts/wine-run" cmd /c exit 0

echo "== start-up under Wine on $(basename "$database")"
compare "without a window manager"

if command -v evilwm >/dev/null; then
  # Xvfb has only its built-in fonts; evilwm wants one for its titles.
  setsid evilwm -fn 6x13 </dev/null >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
  kill -0 "$wm_pid" 2>/dev/null || { echo "startup_wine.sh: evilwm did not start" >&2; exit 1; }
  compare "with a window manager (evilwm)"
else
  echo "with a window manager: skipped, no evilwm (scripts/install-deps installs it)"
fi
