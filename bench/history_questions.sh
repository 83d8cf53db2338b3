#!/bin/sh
# The questions about the past over a year of recordings at 20 000 users, each
# timed once as a process of its own (wall time and peak memory), and the
# ratios against the live question they stand for:
#
#   bench/history_questions.sh BUILD [HISTORY LIVE_DB]
#
# HISTORY is a history of daily recordings and LIVE_DB the CRM file (embedded
# engine) of its last recording's day, so that `--at` that day and the live
# `--all` answer the same rows. Without them, `BUILD/bench/history_bench 365`
# makes both (a year of generated days; it takes a while).
#
# USER (a usercode) and GROUP_NAMES (FAMILY/NAME, one per line) can be set in the
# environment; the defaults are a user and groups of the generator's data set
# whose access changed often over the year, and a group every user sees.
set -eu

build=$(cd "${1:?usage: history_questions.sh BUILD [HISTORY LIVE_DB]}" && pwd)
access="$build/access/torvane-access"
if [ $# -ge 3 ]; then
    history=$2
    live=$3
else
    cmake --build "$build" --target history_bench torvane-access
    "$build/bench/history_bench" 365
    history="$build/bench/history-bench.history"
    live="$build/bench/history-20000-day-364.sqlite"
fi
user=${USER_CODE:-RKING2}
defaultGroups='Contact/Q3 Contact 246970
Contact/Renewal Mailing'
groups=${GROUP_NAMES:-$defaultGroups}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' HUP INT PIPE TERM
# No stored settings are read: every question names its history or server.
export HOME="$scratch" XDG_CONFIG_HOME="$scratch/config"

# The recorded range, as the program itself states it for a moment before it.
status=0
"$access" --history "$history" --at 1900-01-01 --user "$user" >/dev/null 2>"$scratch/range" ||
    status=$?
[ "$status" -eq 8 ] || { cat "$scratch/range" >&2; exit 1; }
last=$(sed -n 's/.* to \([0-9-]* [0-9:]*\)\.$/\1/p' "$scratch/range")
[ -n "$last" ] || { cat "$scratch/range" >&2; exit 1; }
quarter=$(date -d "$last 91 days ago" '+%Y-%m-%d %H:%M')
echo "history: $(stat -c %s "$history") bytes; $(sed 's/.*the history holds //' "$scratch/range")"
echo "last recording $last, live database $live ($(stat -c %s "$live") bytes)"

# run LABEL ARGS...: the question once, its wall seconds in $secs.
run() {
    label=$1
    shift
    rc=0
    /usr/bin/time -f '%e %M' -o "$scratch/time" "$access" "$@" >"$scratch/out" 2>"$scratch/err" ||
        rc=$?
    secs=$(tail -n 1 "$scratch/time" | cut -d' ' -f1)
    printf '%-58s %6.2f s  %7d KB peak  %9d bytes out  status %d\n' "$label" "$secs" \
        "$(tail -n 1 "$scratch/time" | cut -d' ' -f2)" "$(stat -c %s "$scratch/out")" "$rc"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v <= g) ? "met" : "NOT met" }'; }

run "--at $last --user $user" --history "$history" --at "$last" --user "$user"
echo "  goal under 0.5 s: $(verdict "$secs" 0.5)"

run "live --all --format csv (that day's database)" --server "sqlite:$live" --all --format csv
liveAll=$secs
cp "$scratch/out" "$scratch/live.csv"
run "--at $last --all --format csv" --history "$history" --at "$last" --all --format csv
pastAll=$secs
same=differs
cmp -s "$scratch/out" "$scratch/live.csv" && same="byte for byte the live CSV"
echo "  $(ratio "$pastAll" "$liveAll") x the live --all ($same); goal at most 1.2 x:" \
    "$(verdict "$(ratio "$pastAll" "$liveAll")" 1.2)"

run "--timeline --user $user (the year)" --history "$history" --timeline --user "$user"
echo "  goal under 1 s: $(verdict "$secs" 1)"
run "--timeline --user $user --format csv" --history "$history" --timeline --user "$user" \
    --format csv

echo "$groups" | while IFS= read -r group; do
    run "--timeline --group $group" --history "$history" --timeline --group "$group"
    echo "  $(($(wc -l <"$scratch/out") - 1)) lines; goal under 2 s: $(verdict "$secs" 2)"
done

run "--diff --since $quarter (a quarter)" --history "$history" --diff --since "$quarter"
echo "  $(ratio "$secs" "$liveAll") x the live --all; goal at most 2 x:" \
    "$(verdict "$(ratio "$secs" "$liveAll")" 2)"
run "--diff --since $quarter --format csv" --history "$history" --diff --since "$quarter" \
    --format csv
echo "  $(ratio "$secs" "$liveAll") x the live --all; goal at most 2 x:" \
    "$(verdict "$(ratio "$secs" "$liveAll")" 2)"
run "--diff --since $quarter --format json" --history "$history" --diff --since "$quarter" \
    --format json
echo "  $(ratio "$secs" "$liveAll") x the live --all; goal at most 2 x:" \
    "$(verdict "$(ratio "$secs" "$liveAll")" 2)"
