#!/usr/bin/env bash
# The program torvane itself, as a shell, a session manager or systemctl
# meets it; run by tests/spreadsheet/with-xvfb (a private display and
# configuration folder).
#
#   program_test.sh options RUN-PATHS VERSION
#       --version and --help print on standard output and end with status 0,
#       without a display and with one (where no window may open).
#   program_test.sh sigterm RUN-PATHS
#       with the spreadsheet server registered, so that the office starts
#       with the program: ended by SIGTERM while the first start's Configure
#       dialog is open, and again while the window shows the demonstration
#       database, the program ends as File, Exit ends it, taking that office
#       with it, and its status says the signal ended it; started with SIGHUP
#       ignored (nohup), a SIGHUP leaves it running.
set -uo pipefail

fail() {
  echo "program_test: $*" >&2
  exit 1
}

case_name=$1
# shellcheck source=/dev/null
source "$2"
work=$(mktemp -d "${TMPDIR:-/tmp}/torvane-program-test-XXXXXX")
torvane_pid=""
cleanup() {
  if [ -n "$torvane_pid" ]; then kill -KILL "$torvane_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The session a process leads or belongs to.
session_of() { ps -o sid= -p "$1" 2>/dev/null | tr -d ' '; }

# The main window mapped on the display: the one window named Torvane as wide
# as its design (the progress window of the load has that name too).
main_window_shown() {
  xwininfo -root -tree 2>/dev/null |
    sed -n 's/^ *0x[0-9a-f]* "Torvane": ([^)]*)  \([0-9]*\)x[0-9]*+.*/\1/p' |
    awk '$1 >= 600 {found = 1} END {exit !found}'
}

options_check() {
  local version=$1 option out status
  for display in none "$DISPLAY"; do
    for option in --version --help; do
      if [ "$display" = none ]; then
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
          timeout 20 "$TORVANE" "$option" 2>"$work/err")
      else
        out=$(env -u QT_QPA_PLATFORM DISPLAY="$display" timeout 20 "$TORVANE" "$option" 2>"$work/err")
      fi
      status=$?
      [ "$status" -eq 0 ] ||
        fail "torvane $option (display: $display) ended with status $status: $(cat "$work/err")"
      case $option in
        --version) [ "$out" = "torvane $version" ] || fail "torvane --version says: $out" ;;
        --help)
          [ "${out#usage: torvane }" != "$out" ] || fail "torvane --help says: $out"
          grep -q -- '--version' <<<"$out" || fail "torvane --help does not name --version: $out"
          ;;
      esac
      [ ! -s "$work/err" ] || fail "torvane $option wrote to standard error: $(cat "$work/err")"
    done
  done
  echo "program_test: --version and --help answer with and without a display"
}

# A window of that name on the display, mapped (not the 1x1 leader window).
window_shown() {  # caption
  xwininfo -root -tree 2>/dev/null | grep -qE "^ *0x[0-9a-f]+ \"$1\": \([^)]+\)  [0-9]{3,}x"
}

# torvane started, then ended by SIGTERM once SHOWN says it is at the point
# to be tested: the office it started ends with it, and its status says
# the signal ended it.
end_by_sigterm() {  # what, shown-command...
  local what=$1 office="" status
  shift
  if [ "${ignore_hup:-}" = yes ]; then
    # Started as nohup starts it: SIGHUP ignored, which it must stay.
    bash -c 'trap "" HUP; exec env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$1" "$2"' \
      torvane "$work/runtime" "$TORVANE" 2>"$work/err" &
  else
    env -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$work/runtime" "$TORVANE" 2>"$work/err" &
  fi
  torvane_pid=$!
  # The office it starts at load, a child of its own in a session of its own.
  for _ in $(seq 600); do
    [ -n "$office" ] || office=$(pgrep -P "$torvane_pid" | head -n1)
    if [ -n "$office" ] && "$@"; then break; fi
    kill -0 "$torvane_pid" 2>/dev/null || fail "torvane ended by itself: $(cat "$work/err")"
    sleep 0.1
  done
  [ -n "$office" ] || fail "torvane started no office: $(cat "$work/err")"
  "$@" || fail "torvane shows no $what"
  [ "$(session_of "$office")" = "$office" ] ||
    fail "the office ($office) is not in a session of its own"
  # The office itself up and staying (its launcher starts it, and starts it
  # again once the new profile is made), as after a while of work.
  local running="" seen steady=0
  for _ in $(seq 600); do
    seen=$(pgrep -s "$office" -x soffice.bin | head -n1)
    if [ -n "$seen" ] && [ "$seen" = "$running" ]; then
      steady=$((steady + 1))
      [ "$steady" -ge 30 ] && break
    else
      running=$seen steady=0
    fi
    sleep 0.1
  done
  [ "$steady" -ge 30 ] || fail "the office did not come up"

  if [ "${ignore_hup:-}" = yes ]; then
    kill -HUP "$torvane_pid"
    sleep 2
    kill -0 "$torvane_pid" 2>/dev/null || fail "torvane, started with SIGHUP ignored, ended by SIGHUP"
    "$@" || fail "torvane, started with SIGHUP ignored, closed its $what on SIGHUP"
  fi
  kill -TERM "$torvane_pid"
  for _ in $(seq 300); do
    kill -0 "$torvane_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$torvane_pid" 2>/dev/null && fail "torvane ($what) still runs 30 s after SIGTERM"
  wait "$torvane_pid"
  status=$?
  torvane_pid=""
  [ "$status" -eq 143 ] ||
    fail "torvane ($what) ended with status $status after SIGTERM, not by the signal: $(cat "$work/err")"
  # Its office: ended with it, every process of its session.
  local left=""
  for _ in $(seq 200); do
    left=$(pgrep -s "$office")
    [ -z "$left" ] && break
    sleep 0.1
  done
  [ -z "$left" ] || fail "the office torvane ($what) started still runs after SIGTERM: $(echo $left)"
  echo "program_test: ended by SIGTERM with its $what shown, the office ($office) with it"
}

sigterm_check() {
  [ -n "$SPREADSHEET_SERVER" ] || fail "this tree builds no spreadsheet server"
  local library
  for library in "$REGISTRY_LIBRARY" "$SPREADSHEET_SERVER"; do
    "$REGSVR" /s "$library" || fail "could not register $library"
  done
  mkdir -m 0700 "$work/runtime"
  # No settings yet: the first start's Configure dialog, a modal loop of its
  # own, over the main window.
  end_by_sigterm "Configure dialog" window_shown Configure
  # On the demonstration database: the main window with its user list.
  cp "$DEMO_DATABASE" "$work/demo.sqlite"
  "$SEED_SETTINGS" "sqlite:$work/demo.sqlite" >/dev/null || fail "could not store the settings"
  end_by_sigterm "main window" main_window_shown
  # Started by nohup: a SIGHUP changes nothing, a SIGTERM still ends it.
  ignore_hup=yes end_by_sigterm "main window (SIGHUP ignored)" main_window_shown
}

case $case_name in
  options) options_check "$3" ;;
  sigterm) sigterm_check ;;
  *) fail "usage: program_test.sh options RUN-PATHS VERSION | sigterm RUN-PATHS" ;;
esac
