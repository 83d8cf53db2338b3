#!/usr/bin/env bash
# torvane-access.exe under Wine, as users run it.
#
#   access_test.sh agree   WINE_RUN BIN_DIR DATABASE LINUX_PROGRAM [SCHEMA ROWS...]
#       each question in each form, and the failures, answered byte for byte
#       as the Linux program answers them on the same database file; the
#       review's questions on a database of SCHEMA with each ROWS file, made
#       by tsql2sqlite.exe; and the questions of the past on a history the
#       Linux program recorded
#   access_test.sh windows WINE_RUN BIN_DIR DATABASE
#       the exit statuses, a missing Registry class, the stored settings
#       through Registry.dll once it is registered, the password prompt, and
#       on a console the progress and the password without echo
#
# Each mode runs in a fresh Wine prefix of its own, removed afterwards, so
# that nothing is registered or stored but what the test does.
set -uo pipefail

mode=$1 wine_run=$2 bin=$3 database=$4 linux=${5:-}
schema=${6:-}
fixtures=("${@:7}")
exe=$bin/torvane-access.exe
work=$(mktemp -d)
export WINEPREFIX=$work/prefix
# The Linux program reads no settings of the user running the test.
export XDG_CONFIG_HOME=$work/config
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

# The database as the Windows program names it: Wine's drive Z: is /.
server="sqlite:Z:${database//\//\\}"

windows() {  # args... -> $work/w.out, $work/w.err, $wstatus
    "$wine_run" "$exe" "$@" >"$work/w.out" 2>"$work/w.err"
    wstatus=$?
}

if [ "$mode" = agree ]; then
    if [ ! -x "$linux" ]; then
        echo "The Linux torvane-access is not built ($linux): build the main tree first" \
             "(cmake --build build --target torvane-access), or set TORVANE_LINUX_ACCESS." >&2
        exit 1
    fi
    # One fresh user each kind of name: letters outside ASCII, an apostrophe,
    # a usercode, a name two users share; a group every user sees and one seen
    # through owners and teams, also expanded; everybody.
    questions=(
        "--user|Lefèvre Zoë"
        "--user|O'Brien Patrick"
        "--user|ADMIN"
        "--user|Brown Tom"
        "--group|Account/All Accounts"
        "--group|Opportunity/Open Deals"
        "--group|Account/All Accounts|--expand"
        "--all"
    )
    compared=0
    for q in "${questions[@]}"; do
        IFS='|' read -r -a args <<<"$q"
        for format in text csv json; do
            "$linux" --server "sqlite:$database" "${args[@]}" --format "$format" \
                >"$work/l.out" 2>"$work/l.err"
            lstatus=$?
            windows --server "$server" "${args[@]}" --format "$format"
            what="${args[*]} --format $format"
            [ "$lstatus" -eq 0 ] || fail "$what: the Linux program ended with $lstatus: $(cat "$work/l.err")"
            [ -s "$work/l.out" ] || fail "$what: the Linux program wrote no answer"
            [ "$wstatus" -eq "$lstatus" ] ||
                fail "$what: status $wstatus on Windows, $lstatus on Linux: $(cat "$work/w.err")"
            if ! cmp -s "$work/l.out" "$work/w.out"; then
                fail "$what: the answers differ (Linux <, Windows >):"
                diff "$work/l.out" "$work/w.out" | head -20 >&2
            fi
            compared=$((compared + 1))
        done
    done
    # Failures: the same status and the same words on standard error.
    while IFS= read -r q; do
        IFS='|' read -r -a args <<<"$q"
        "$linux" --server "sqlite:$database" "${args[@]}" >"$work/l.out" 2>"$work/l.err"
        lstatus=$?
        windows --server "$server" "${args[@]}"
        [ "$wstatus" -eq "$lstatus" ] || fail "${args[*]}: status $wstatus on Windows, $lstatus on Linux"
        cmp -s "$work/l.out" "$work/w.out" || fail "${args[*]}: standard output differs"
        # Standard error is text: on Windows its lines end with CR LF.
        tr -d '\r' <"$work/w.err" >"$work/w.err.lf"
        cmp -s "$work/l.err" "$work/w.err.lf" ||
            fail "${args[*]}: standard error differs: $(cat "$work/l.err") / $(cat "$work/w.err")"
        compared=$((compared + 1))
    done <<'CASES'
--user|Nobody Here
--group|Ticket/Open Tickets
--group|NoSlash
--all|--format|xml
--all|--user|x
--all|--password|secret
CASES
    # The review's questions: why not, the review in the forms that carry no
    # run details, and --diff of a snapshot the Linux program wrote, against
    # the database and against a changed copy (the CSV names no file).
    "$linux" --server "sqlite:$database" --all --format csv >"$work/snapshot.csv"
    # The copy: every 7th record gone.
    awk 'NR == 1 || NR % 7 != 0' "$work/snapshot.csv" >"$work/changed.csv"
    snapshot="Z:${work//\//\\}\\snapshot.csv" changed="Z:${work//\//\\}\\changed.csv"
    while IFS= read -r q; do
        IFS='|' read -r -a args <<<"$q"
        largs=("${args[@]}")
        wargs=("${args[@]}")
        for i in "${!args[@]}"; do
            case ${args[$i]} in
                SNAPSHOT) largs[$i]=$work/snapshot.csv wargs[$i]=$snapshot ;;
                CHANGED) largs[$i]=$work/changed.csv wargs[$i]=$changed ;;
            esac
        done
        "$linux" --server "sqlite:$database" "${largs[@]}" >"$work/l.out" 2>"$work/l.err"
        lstatus=$?
        windows --server "$server" "${wargs[@]}"
        what="${args[*]}"
        [ -s "$work/l.out" ] || fail "$what: the Linux program wrote no answer: $(cat "$work/l.err")"
        [ "$wstatus" -eq "$lstatus" ] ||
            fail "$what: status $wstatus on Windows, $lstatus on Linux: $(cat "$work/w.err")"
        if ! cmp -s "$work/l.out" "$work/w.out"; then
            fail "$what: the answers differ (Linux <, Windows >):"
            diff "$work/l.out" "$work/w.out" | head -20 >&2
        fi
        compared=$((compared + 1))
    done <<'CASES'
--user|Lefèvre Zoë|--group|Account/All Accounts
--user|Lefèvre Zoë|--group|Opportunity/Open Deals|--format|csv
--user|ADMIN|--group|Contact/All Contacts|--format|json
--review|--format|csv|--top|5
--diff|SNAPSHOT|--format|csv
--diff|SNAPSHOT|CHANGED|--format|csv
CASES
    # The review's questions on small databases of awkward owners (a NULL
    # owner, everyone's row beside a code's): the same answers, whatever
    # the status (a user of one fixture is none of another's).
    for rows in "${fixtures[@]}"; do
        db=$work/$(basename "$rows" .sql).sqlite
        "$wine_run" "$bin/tsql2sqlite.exe" "Z:${schema//\//\\}" "Z:${rows//\//\\}" \
            "Z:${db//\//\\}" >"$work/t.out" 2>&1 || fail "$rows: tsql2sqlite.exe: $(cat "$work/t.out")"
        while IFS= read -r q; do
            IFS='|' read -r -a args <<<"$q"
            "$linux" --server "sqlite:$db" "${args[@]}" >"$work/l.out" 2>"$work/l.err"
            lstatus=$?
            windows --server "sqlite:Z:${db//\//\\}" "${args[@]}"
            what="$(basename "$rows"): ${args[*]}"
            [ "$wstatus" -eq "$lstatus" ] ||
                fail "$what: status $wstatus on Windows, $lstatus on Linux: $(cat "$work/w.err")"
            if ! cmp -s "$work/l.out" "$work/w.out"; then
                fail "$what: the answers differ (Linux <, Windows >):"
                diff "$work/l.out" "$work/w.out" | head -20 >&2
            fi
            compared=$((compared + 1))
        done <<'CASES'
--review|--format|csv
--user|ASMITH|--group|Contact/Orphan
--user|ASMITH|--group|Contact/Orphan|--format|json
--user|ASMITH|--group|Contact/Orphan|--format|csv
--user|ADMIN|--group|Account/Key Accounts|--format|json
CASES
    done
    # The history: recorded by the Linux program, asked by both. The past's
    # answers, the timelines and a moment before the first recording (refused
    # with its status, nothing on standard output) alike, byte for byte.
    history=$work/history.sqlite
    "$linux" --record --history "$history" --server "sqlite:$database" 2>"$work/l.err" ||
        fail "--record by the Linux program: $(cat "$work/l.err")"
    whistory="Z:${history//\//\\}"
    while IFS= read -r q; do
        IFS='|' read -r -a args <<<"$q"
        expected=${args[0]} args=("${args[@]:1}")
        TZ=UTC "$linux" "${args[@]}" --history "$history" >"$work/l.out" 2>"$work/l.err"
        lstatus=$?
        TZ=UTC windows "${args[@]}" --history "$whistory"
        what="${args[*]}"
        [ "$lstatus" -eq "$expected" ] ||
            fail "$what: the Linux program ended with $lstatus, not $expected: $(cat "$work/l.err")"
        [ "$expected" -ne 0 ] || [ -s "$work/l.out" ] || fail "$what: the Linux program wrote no answer"
        [ "$wstatus" -eq "$lstatus" ] ||
            fail "$what: status $wstatus on Windows, $lstatus on Linux: $(cat "$work/w.err")"
        if ! cmp -s "$work/l.out" "$work/w.out"; then
            fail "$what: the answers differ (Linux <, Windows >):"
            diff "$work/l.out" "$work/w.out" | head -20 >&2
        fi
        compared=$((compared + 1))
    done <<'CASES'
0|--user|Lefèvre Zoë|--at|2100-01-01T00:00Z
0|--user|Lefèvre Zoë|--at|2100-01-01|--format|csv
0|--all|--at|2100-01-01|--format|csv
0|--group|Account/All Accounts|--at|2100-01-01|--format|json
0|--user|ADMIN|--group|Contact/All Contacts|--at|2100-01-01|--format|json
0|--review|--format|csv|--at|2100-01-01
0|--timeline|--user|ADMIN
0|--timeline|--user|ADMIN|--format|csv
0|--timeline|--group|Opportunity/Open Deals|--format|json
0|--diff|--since|2100-01-01
0|--diff|--since|2100-01-01|--format|json
8|--diff|--since|2000-01-01|--format|csv
8|--all|--at|2000-01-01
CASES
    echo "$compared answers compared"
    [ "$failures" -eq 0 ]
    exit
fi

# --- windows: statuses, the Registry class, the stored settings, the prompt
expect() {  # status, text expected in standard error ("" for none), what
    [ "$wstatus" -eq "$1" ] || fail "$3: status $wstatus, expected $1: $(cat "$work/w.err")"
    if [ -n "$2" ]; then
        grep -qF -- "$2" "$work/w.err" || fail "$3: standard error lacks \"$2\": $(cat "$work/w.err")"
    fi
}

# Nothing registered in a fresh prefix: the stored settings cannot be read.
windows --all
expect 3 "Creating the Registry class failed (0x80040154" "stored settings, no Registry class"
[ ! -s "$work/w.out" ] || fail "no Registry class: an answer was written"
# A file database named on the command line needs no settings.
windows --server "$server" --user ADMIN --format csv
expect 0 "" "a named file database without the Registry class"
cp "$work/w.out" "$work/named.csv"
[ "$(head -c 10 "$work/named.csv")" = "lastname,f" ] || fail "no CSV header: $(head -c 80 "$work/named.csv")"

# The answer is UTF-8 whatever the system's code page.
windows --server "$server" --user "Lefèvre Zoë" --format csv
expect 0 "" "a name outside ASCII"
grep -q "^Lefèvre,Zoë,ZLEFEVRE," "$work/w.out" || fail "Lefèvre Zoë is not in UTF-8: $(od -c "$work/w.out" | sed -n 7,9p)"

# Registered, with settings stored as Torvane stores them: the stored server serves.
"$wine_run" regsvr32 /s "$bin/Registry.dll" >/dev/null 2>&1 || fail "regsvr32 Registry.dll failed"
"$wine_run" "$bin/torvane-seed-settings.exe" "$server" >/dev/null 2>"$work/seed.err" ||
    fail "storing the settings failed: $(cat "$work/seed.err")"
windows --user ADMIN --format csv
expect 0 "" "stored settings through Registry.dll"
cmp -s "$work/named.csv" "$work/w.out" || fail "the stored settings gave another answer"
windows --all --format csv
expect 0 "" "everyone on the stored settings"

# The statuses.
windows --user "Nobody Here"
expect 1 'No user "Nobody Here".' "no such user"
windows --group "Ticket/Open Tickets"
expect 1 'No group "Ticket/Open Tickets"' "no such group"
for args in "" "--all --format xml" "--group NoSlash" "--all --password secret" "--all --database crm"; do
    # shellcheck disable=SC2086
    windows $args
    expect 2 "usage: torvane-access" "wrong arguments \"$args\""
done
windows --all --server "sqlite:Z:\\no\\such.sqlite"
expect 3 "torvane-access: " "a missing database file"

# Another server: the password is asked for on standard error and read from
# standard input, never shown. (Wine's ODBC cannot connect, so the end is 3.)
printf 's3cr3t-pw\r\n' >"$work/in"
WINEDEBUG=-all wine "$exe" --all --server "127.0.0.1,1" --login sa \
    <"$work/in" >"$work/w.out" 2>"$work/w.err"
wstatus=$?
expect 3 "" "a SQL Server that is not there"
[ "$(head -c 32 "$work/w.err")" = "Password for sa on 127.0.0.1,1: " ] ||
    fail "no password prompt first on standard error: $(cat "$work/w.err")"
! grep -q s3cr3t "$work/w.out" "$work/w.err" || fail "the password was shown"

# On a console (Wine makes one of a terminal, here a pseudo-terminal from
# script(1)): the progress of --all shows there and never in the answer, and
# what is typed at the password prompt does not show, where the console
# otherwise echoes what a program reads (cmd's set /p, the control).
on_console() {  # command line -> $work/console: what the terminal showed, escapes and blanks removed
    local input=$1; shift
    (sleep 3; printf '%s\r' "$input") | timeout 120 script -qec "$*" /dev/null >"$work/tty" 2>&1
    sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/tty" | tr -d ' \r\n' >"$work/console"
}
q() { printf '%q' "$1"; }
on_console "" "wine $(q "$exe") --all --format csv --server $(q "$server") >$(q "$work/all.csv")"
grep -qE 'torvane-access:([0-9]+)of\1users' "$work/console" ||
    fail "no progress on the console: $(head -c 300 "$work/console")"
[ "$(head -c 9 "$work/all.csv")" = lastname, ] || fail "no answer: $(head -c 200 "$work/all.csv")"
! grep -q torvane-access "$work/all.csv" || fail "the progress went into the answer"
on_console "typed-s3cr3t" "wine cmd /c set /p X=Type:"
grep -q "typed-s3cr3t" "$work/console" || fail "the control: the console echoes nothing at all"
on_console "typed-s3cr3t" "wine $(q "$exe") --all --server 127.0.0.1,1 --login sa"
grep -q "Passwordforsaon127.0.0.1,1:" "$work/console" || fail "no prompt on the console: $(head -c 300 "$work/console")"
! grep -q "typed-s3cr3t" "$work/console" || fail "the password showed on the console"

[ "$failures" -eq 0 ] && echo "all Windows cases passed"
[ "$failures" -eq 0 ]
