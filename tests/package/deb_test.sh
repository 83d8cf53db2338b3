#!/usr/bin/env bash
# The Debian package as an administrator and a user meet it.
#
#   deb_test.sh lintian DEB README
#       lintian finds no error and no warning; each tag it is told to accept
#       (the package's lintian overrides) is explained in the README.
#   deb_test.sh metadata DEB
#       the desktop entry and the AppStream metadata, as the package holds
#       them, pass desktop-file-validate and appstreamcli validate.
#   deb_test.sh manuals DEB PROGRAM...
#       each program's manual page, as the package holds it, names every
#       option and every format its --help names (run without a display) in
#       its synopsis and options, and no option there that --help does not
#       name; the exit statuses --help lists are the page's.
#   deb_test.sh examples DEB PROGRAM
#       the nightly recording's systemd user timer and service the package
#       ships as examples pass systemd-analyze verify (the service's program
#       read as the built PROGRAM, the package not being installed), without
#       a word; the service records on the stored settings, the timer starts
#       it every night.
#   deb_test.sh install DEB VERSION BUILD-DIR
#       installs the package with apt-get (purging an installed one first),
#       then, as an ordinary user with a fresh home and no step of their own:
#       torvane-access answers on the installed sample as the built program
#       does; torvane on a virtual display fills its user list with the
#       sample's users, read over AT-SPI as a screen reader reads it, the
#       same entries as the built program shows, and its export is enabled,
#       that is Excel.Application was created through the object model from
#       the package's machine-wide registration alone; finally apt-get purge
#       leaves no file of the package behind. The nightly recording's timer
#       and service, installed, pass systemd-analyze verify as the user runs
#       it. Needs root (exit 77 otherwise: skipped).
set -euo pipefail

fail() {
  echo "deb_test: $*" >&2
  exit 1
}

lintian_check() {
  local deb=$1 readme=$2 out tag
  out=$(lintian --fail-on error,warning "$deb" 2>&1) ||
    fail "lintian reports errors or warnings:"$'\n'"$out"
  # What it was told to accept (shown, these count as failures: listed only).
  out=$(lintian --show-overrides "$deb" 2>&1 || true)
  echo "$out"
  for tag in $(awk '/^O: / {print $3}' <<<"$out" | sort -u); do
    grep -q "\`$tag\`" "$readme" || fail "the lintian override $tag is not explained in $readme"
  done
}

metadata_check() {
  local deb=$1 root
  root=$(mktemp -d)
  trap 'rm -rf "$root"' RETURN
  dpkg-deb -x "$deb" "$root"
  local desktop=("$root"/usr/share/applications/*.desktop)
  local metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
  [ -f "${desktop[0]}" ] || fail "no desktop entry in the package"
  [ -f "${metainfo[0]}" ] || fail "no AppStream metadata in the package"
  desktop-file-validate "${desktop[@]}"
  appstreamcli validate --no-net "${metainfo[@]}"
  # The entry's icon is there in each size a desktop picks from.
  local icon size
  icon=$(sed -n 's/^Icon=//p' "${desktop[0]}")
  for size in 16 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ] ||
      fail "no ${size}x${size} icon $icon"
  done
}

# The sections of a rendered manual page named, one after the other.
man_sections() {  # page.txt section... -> their lines
  local page=$1
  shift
  local names
  names=$(IFS='|'; echo "$*")
  awk -v names="^($names)\$" '/^[A-Z][A-Z ]*$/ {inside = ($0 ~ names); next} inside' "$page"
}
# The options a text names (--word), one a line, each once.
options_in() { grep -oE -- '(^|[^A-Za-z0-9-])--[a-z][a-z-]*' | sed 's/^[^-]*//' | sort -u; }

manuals_check() {
  local deb=$1 root program name page help status
  shift
  root=$(mktemp -d)
  trap 'rm -rf "$root"' RETURN
  dpkg-deb -x "$deb" "$root"
  for program in "$@"; do
    name=$(basename "$program")
    [ "$name" = Torvane ] && name=torvane
    page=$root/usr/share/man/man1/$name.1.gz
    [ -f "$page" ] || fail "no manual page $name.1.gz in the package"
    help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" --help 2>&1)
    status=$?
    [ "$status" -eq 0 ] || fail "$name --help ended with status $status: $help"
    zcat "$page" | groff -man -Tascii -P-cbou -rLL=250n 2>"$root/groff.err" >"$root/$name.txt"
    [ ! -s "$root/groff.err" ] || fail "$name.1: $(cat "$root/groff.err")"
    man_sections "$root/$name.txt" SYNOPSIS OPTIONS >"$root/$name.options"
    local missing extra
    missing=$(comm -23 <(options_in <<<"$help") <(options_in <"$root/$name.options"))
    extra=$(comm -13 <(options_in <<<"$help") <(options_in <"$root/$name.options"))
    [ -z "$missing" ] || fail "$name.1 lacks what $name --help lists:"$'\n'"$missing"
    [ -z "$extra" ] || fail "$name.1 lists what $name --help does not:"$'\n'"$extra"
    # The formats: every word of a --format A|B|C.
    local format
    for format in $(grep -oE -- '--format [a-z|]+' <<<"$help" | cut -d' ' -f2 | tr '|' '\n' | sort -u); do
      grep -qw -- "$format" "$root/$name.options" || fail "$name.1 does not name the format $format"
    done
    # The exit statuses, when --help lists them.
    if grep -qx 'exit status:' <<<"$help"; then
      diff <(sed -n '/^exit status:$/,/^$/s/^  \([0-9][0-9]*\)  .*/\1/p' <<<"$help") \
        <(man_sections "$root/$name.txt" "EXIT STATUS" | sed -n 's/^ *\([0-9][0-9]*\)  *.*/\1/p') >&2 ||
        fail "$name.1's exit statuses are not those of $name --help"
    fi
    echo "deb_test: $name.1 names the $(options_in <<<"$help" | wc -l) options of $name --help"
  done
}

# systemd-analyze verify on user units, by path, in a manager of its own: no
# systemd needs to run. Every word it says is a fault (an unknown key is only
# warned about).
verify_user_units() {  # runtime-dir unit-file...
  local runtime=$1 said
  shift
  said=$(XDG_RUNTIME_DIR=$runtime systemd-analyze verify --user "$@" 2>&1) ||
    fail "systemd-analyze verify failed:"$'\n'"$said"
  [ -z "$said" ] || fail "systemd-analyze verify says:"$'\n'"$said"
}

examples_check() {
  local deb=$1 program=$2 root examples line
  root=$(mktemp -d)
  trap 'rm -rf "$root"' RETURN
  dpkg-deb -x "$deb" "$root"
  examples=$root/usr/share/doc/torvane/examples
  for unit in torvane-record.service torvane-record.timer; do
    [ -f "$examples/$unit" ] || fail "no $unit in /usr/share/doc/torvane/examples"
  done
  # The recording, on the stored settings: their history file, their
  # connection, no password; nothing else asked.
  line=$(grep '^ExecStart=' "$examples/torvane-record.service")
  [ "$line" = "ExecStart=/usr/bin/torvane-access --record" ] || fail "the service runs: $line"
  grep -q '^Type=oneshot$' "$examples/torvane-record.service" || fail "the service is not one-shot"
  # Every night, a missed one made up, installed for the user's timers.
  line=$(sed -n 's/^OnCalendar=//p' "$examples/torvane-record.timer")
  [ "$(systemd-analyze calendar "$line" 2>&1 | sed -n 's/^ *Normalized form: //p')" = "*-*-* 02:00:00" ] ||
    fail "the timer's calendar \"$line\" is not every day at 02:00"
  grep -q '^Persistent=true$' "$examples/torvane-record.timer" || fail "a missed night is not made up"
  grep -q '^WantedBy=timers.target$' "$examples/torvane-record.timer" || fail "the timer is not installed for timers.target"
  # As systemd reads them, the program being the built one (not installed
  # here) and the manual pages not looked up (verify runs man on them).
  mkdir -p "$root/units" "$root/runtime"
  chmod 0700 "$root/runtime"
  cp "$examples"/torvane-record.timer "$root/units/"
  sed "s|^ExecStart=/usr/bin/torvane-access |ExecStart=$program |" "$examples/torvane-record.service" \
    >"$root/units/torvane-record.service"
  verify_user_units "$root/runtime" --man=no "$root/units/torvane-record.timer" \
    "$root/units/torvane-record.service"
  echo "deb_test: the nightly recording's timer and service pass systemd-analyze verify"
}

# ------------------------------------------------------------------ install

package=torvane

installed() {
  # Installed, or removed with its configuration left: either way not gone.
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) || return 1
  [ -n "$status" ] && [ "$status" != not-installed ]
}

apt() {
  # Another apt or dpkg at work is waited for, a while.
  DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" \
    >>"$work/apt.log" 2>&1 ||
    fail "apt-get $* failed:"$'\n'"$(tail -n 20 "$work/apt.log")"
}

# Ends the processes that still run with this test's home or configuration
# folder in their environment (an office, the accessibility bus), by their
# ids.
end_leftovers() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] && continue
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qE "^(HOME|XDG_CONFIG_HOME)=$work/"; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
}

cleanup() {
  local status=$?
  end_leftovers
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if installed; then
    DEBIAN_FRONTEND=noninteractive apt-get -y -q purge "$package" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit "$status"
}

# Runs a command as the ordinary user, with the fresh home and nothing else
# of the caller's environment but the display.
as_user() {
  setpriv --reuid="$user" --regid="$group" --clear-groups -- \
    env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/runtime" \
    DISPLAY="$DISPLAY" "$@"
}

# window_entries OUT RUNNER...: starts torvane (the last word of RUNNER's
# command) with a session bus of its own and accessibility on, and writes
# what window_probe.py read into OUT; the program must end through its
# File, Exit within 30 seconds.
window_entries() {
  local out=$1
  shift
  "$@" bash -c '
    program=$1 probe=$2 out=$3
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" 2>"$out.stderr" & pid=$!
    /usr/bin/python3 "$probe" "$pid" "$out"; status=$?
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      echo "deb_test: $program did not end after File, Exit" >&2
      kill "$pid"; status=1
    fi
    wait "$pid" || { echo "deb_test: $program ended with status $?" >&2; status=1; }
    exit $status
  ' window "$program" "$probe" "$out" 2>"$work/session.log" ||
    fail "reading the window of $program failed:"$'\n'"$(cat "$work/session.log" "$out.stderr" 2>/dev/null)"
}

install_check() {
  local deb=$1 version=$2 build=$3
  if [ "$(id -u)" -ne 0 ]; then
    echo "deb_test: installing a package needs root; skipped"
    exit 77
  fi
  deb=$(realpath "$deb")
  # shellcheck source=/dev/null
  source "$build/mainwindow/run-paths.sh"
  work=$(mktemp -d /tmp/torvane-deb-test-XXXXXX)
  chmod 0755 "$work"
  trap cleanup EXIT
  # Where the user can read it, wherever this tree is.
  probe=$work/window_probe.py
  install -m 0644 "$(dirname "$(realpath "$0")")/window_probe.py" "$probe"
  local started=$SECONDS

  if installed; then
    echo "deb_test: purging the $package installed before"
    apt purge "$package"
  fi
  apt install "$deb"
  [ "$(dpkg-query -W -f='${Version}' "$package")" = "$version" ] || fail "not version $version"
  dpkg -L "$package" | sort >"$work/files"
  echo "deb_test: installed in $((SECONDS - started)) s, $(wc -l <"$work/files") paths"

  local multiarch libdir sample
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  libdir=/usr/lib/$multiarch/torvane
  sample=/usr/share/torvane/demo.sqlite
  for path in /usr/bin/torvane /usr/bin/torvane-access /usr/bin/tsql2sqlite "$libdir/Registry.so" \
    "$libdir/registry/HKEY_LOCAL_MACHINE.reg" "$sample" /usr/share/doc/torvane/copyright; do
    [ -f "$path" ] || fail "$path is not installed"
  done
  cmp -s "$sample" "$DEMO_DATABASE" || fail "the installed sample differs from $DEMO_DATABASE"

  # The ordinary user: nobody, with a home of its own that nothing has seen.
  user=nobody
  group=$(id -gn "$user")
  home=$work/home
  mkdir -p "$home/runtime"
  chmod 0700 "$home/runtime"
  chown -R "$user:$group" "$home"

  # The display both programs show their windows on.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"

  # torvane-access: the same answer as the built program's, from the
  # package's classes alone (the settings library is created by identifier).
  local said
  said=$(as_user torvane-access --version) || fail "torvane-access --version failed"
  [ "$said" = "torvane-access $version" ] || fail "torvane-access --version says: $said"
  said=$(as_user tsql2sqlite --version) || fail "tsql2sqlite --version failed"
  [ "$said" = "tsql2sqlite $version" ] || fail "tsql2sqlite --version says: $said"
  mkdir -p "$work/build-config" "$work/build-home"
  XDG_CONFIG_HOME=$work/build-config "$REGSVR" /s "$REGISTRY_LIBRARY"
  as_user torvane-access --server "sqlite:$sample" --all --format csv >"$work/installed.csv" ||
    fail "the installed torvane-access failed (status $?)"
  XDG_CONFIG_HOME=$work/build-config "$build/access/torvane-access" --server \
    "sqlite:$DEMO_DATABASE" --all --format csv >"$work/built.csv"
  [ "$(wc -l <"$work/installed.csv")" -gt 100 ] || fail "torvane-access answered too little"
  cmp -s "$work/installed.csv" "$work/built.csv" ||
    fail "the installed torvane-access answers otherwise than the built one"
  echo "deb_test: torvane-access answered $(wc -l <"$work/installed.csv") lines, as built"

  # The nightly recording's timer and service where the package puts them,
  # as the user would enable them: systemd reads them, finds the program
  # and the manual page they name, and says nothing.
  said=$(as_user systemd-analyze verify --user /usr/share/doc/torvane/examples/torvane-record.timer \
    /usr/share/doc/torvane/examples/torvane-record.service 2>&1) ||
    fail "systemd-analyze verify of the installed units failed:"$'\n'"$said"
  [ -z "$said" ] || fail "systemd-analyze verify of the installed units says:"$'\n'"$said"
  echo "deb_test: the installed timer and service pass systemd-analyze verify"

  # torvane: the user's settings point at the sample, written as the user
  # would write them by hand into the store (the README's form).
  mkdir -p "$home/.config/registry"
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Quennel\Torvane\Connection Settings]' \
    "\"server\"=\"sqlite:$sample\"" >"$home/.config/registry/HKEY_CURRENT_USER.reg"
  chown -R "$user:$group" "$home/.config"
  chmod 0600 "$home/.config/registry/HKEY_CURRENT_USER.reg"
  program=/usr/bin/torvane
  window_entries "$home/window" as_user dbus-run-session --
  [ "$(head -n1 "$home/window")" = export-enabled ] ||
    fail "the export is disabled: Excel.Application was not created from the package's registration"

  # The built program on the same sample, with only the settings library
  # registered for it: the same entries, and the export disabled.
  XDG_CONFIG_HOME=$work/build-config "$SEED_SETTINGS" "sqlite:$DEMO_DATABASE" >/dev/null
  program=$TORVANE
  window_entries "$work/built-window" env XDG_CONFIG_HOME="$work/build-config" \
    HOME="$work/build-home" dbus-run-session --
  [ "$(head -n1 "$work/built-window")" = export-disabled ] ||
    fail "the built program's export is enabled with no spreadsheet server registered"
  [ "$(sed -n 2p "$home/window")" = Everybody ] || fail "the user list does not begin with Everybody"
  [ "$(wc -l <"$home/window")" -gt 50 ] || fail "the user list holds too few users"
  diff <(tail -n +2 "$home/window") <(tail -n +2 "$work/built-window") >&2 ||
    fail "the installed torvane lists other users than the built one"
  echo "deb_test: torvane listed $(($(wc -l <"$home/window") - 2)) users and Everybody, export enabled"
  end_leftovers

  # Purged: no file of the package is left, and no folder of its own.
  apt purge "$package"
  installed && fail "$package is still known to dpkg after the purge"
  local path left=""
  while IFS= read -r path; do
    [ "$path" = /. ] && continue
    if [ -d "$path" ] && [ ! -L "$path" ]; then
      # A folder stays only while another package owns it too.
      dpkg-query -S "$path" >/dev/null 2>&1 || left+="$path"$'\n'
    elif [ -e "$path" ] || [ -L "$path" ]; then
      left+="$path"$'\n'
    fi
  done <"$work/files"
  for path in /etc/torvane "$libdir" /usr/share/torvane /usr/share/doc/torvane; do
    if [ -e "$path" ]; then left+="$path"$'\n'; fi
  done
  [ -z "$left" ] || fail "left behind after the purge:"$'\n'"$left"
  echo "deb_test: purged, nothing left; $((SECONDS - started)) s in all"
}

case "${1:-}" in
  lintian) lintian_check "$2" "$3" ;;
  metadata) metadata_check "$2" ;;
  manuals) shift; manuals_check "$@" ;;
  examples) examples_check "$2" "$3" ;;
  install) install_check "$2" "$3" "$4" ;;
  *) fail "usage: deb_test.sh lintian DEB README | metadata DEB | manuals DEB PROGRAM... | examples DEB PROGRAM | install DEB VERSION BUILD-DIR" ;;
esac
