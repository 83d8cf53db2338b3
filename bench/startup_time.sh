#!/usr/bin/env bash
# Start-up of Torvane to a filled window on a database: the seconds from the
# start of the program until its main window is mapped and the program is idle
# (its main thread asleep, no processor time spent for 60 ms): the window is
# mapped once its user list is filled, but painted a moment later. Runs on a
# virtual display with settings of its own.
#
#   bench/startup_time.sh BUILD-DIR DATABASE.sqlite [PROGRAM...]
#
# PROGRAM defaults to the Torvane of BUILD-DIR; give several to compare builds.
set -euo pipefail
build=$(cd "$1" && pwd); database=$(realpath "$2"); shift 2
# shellcheck source=/dev/null
source "$build/mainwindow/run-paths.sh"
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$TORVANE")

export XDG_CONFIG_HOME
XDG_CONFIG_HOME=$(mktemp -d)
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
"$REGSVR" /s "$REGISTRY_LIBRARY"
"$SEED_SETTINGS" "sqlite:$database"

for program in "${programs[@]}"; do
  # A display number of its own: "-a" races with other runs starting at the same moment.
  timeout 900 xvfb-run -n $((200 + RANDOM % 700)) -s "-screen 0 1280x1024x24" bash -c '
    since() { awk -v a="$1" -v b="$(date +%s.%N)" "BEGIN {printf \"%.2f\", b - a}"; }
    # The progress window has the same title; the main window is the tall one.
    mainWindowShown() {
      local id info
      for id in $(xwininfo -root -tree 2>/dev/null | awk "/\"Torvane\"/ {print \$1}"); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        grep -q IsViewable <<<"$info" &&
          [ "$(awk "/Height:/ {print \$2}" <<<"$info")" -ge 200 ] && return 0
      done
      return 1
    }
    # Under load the display may take a moment after xvfb-run hands over.
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    start=$(date +%s.%N)
    "$1" & pid=$!
    until mainWindowShown; do
      kill -0 "$pid" 2>/dev/null || { echo "$1 ended before its window showed" >&2; exit 1; }
      # The question that follows a command time-out (30 s at first).
      if xwininfo -name Error 2>/dev/null | grep -q IsViewable; then
        kill "$pid"; wait "$pid" 2>/dev/null || true
        echo "$1: the user list timed out after $(since "$start") s"
        exit 0
      fi
      sleep 0.05
    done
    # Then idle: the main thread asleep with its processor time unchanged over
    # three samples 20 ms apart; the figure is the first of them.
    ticks() { awk "{print \$3, \$14 + \$15}" "/proc/$pid/task/$pid/stat" 2>/dev/null; }
    idleSince="" last="" quiet=0
    while [ "$quiet" -lt 3 ]; do
      kill -0 "$pid" 2>/dev/null || { echo "$1 ended before its list was filled" >&2; exit 1; }
      now=$(date +%s.%N) sample=$(ticks)
      if [ "${sample%% *}" = S ] && [ "$sample" = "$last" ]; then
        quiet=$((quiet + 1))
      else
        quiet=0 idleSince=$now
      fi
      last=$sample
      sleep 0.02
    done
    elapsed=$(awk -v a="$start" -v b="$idleSince" "BEGIN {printf \"%.2f\", b - a}")
    # Processor time of the program so far: steadier than wall time on a busy machine.
    cpu=$(awk -v hz="$(getconf CLK_TCK)" "{printf \"%.2f\", (\$14 + \$15) / hz}" "/proc/$pid/stat")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$1: $elapsed s to a filled window, $cpu s processor time"
  ' startup "$program"
done
