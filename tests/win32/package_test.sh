#!/usr/bin/env bash
# The Windows installer, installed, used, upgraded and removed under Wine, each
# case in a fresh Wine prefix of its own (removed afterwards):
#
#   package_test.sh CASE WINE_RUN MSI CLIENT DIST WXS WIXL VERSION
#
#   install    msiexec /i /qn puts every file of dist/ in place, the Start
#              menu shortcut, the entry of Programs and Features, the class's
#              keys under HKLM\Software\Classes; the version everywhere
#   class      a separate client creates the class by identifier and by ProgID
#   program    Torvane.exe started from the shortcut's target, with settings
#              pointing at the installed sample, lists the sample's users
#   access     the installed torvane-access.exe answers
#   upgrade    an older package (this one at a lower version, with one more
#              file) replaced in place; the older refused over the newer
#   task       the nightly recording's task, installed beside the README: in
#              UTF-16 as the Task Scheduler reads it, well-formed, of the
#              task schema's namespace with the elements a daily task needs,
#              running the installed torvane-access.exe --record; registered
#              by schtasks /Create /XML as the README says
#   rebuild    a rebuild of the same version (another product code) replaces
#              the installed package, both ways: one entry afterwards
#   uninstall  msiexec /x /qn leaves no file and no key of the package, and
#              the user's settings where they were
#
# Every case runs with a home of its own inside its folder, and checks at the
# end that nothing written outside that folder during the run names it: Wine
# puts menu entries, icons and file associations for what an installer adds
# to the Start menu into the user's desktop menus (~/.local/share/applications/
# wine/...), pointing into a prefix that is deleted a moment later.
set -uo pipefail

case_name=$1 wine_run=$2 msi=$3 client=$4 dist=$5 wxs=$6 wixl=$7 version=$8
work=$(mktemp -d)
export WINEPREFIX=$work/prefix
cleanup() {
    "$wine_run" --shutdown >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
# The invoking user's home, watched; the run's own, used.
real_home=${HOME:-}
touch "$work/started"
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# Files of the invoking user's desktop folders changed during the run that
# name this run's folder (a menu entry, a file association, a menu).
written_outside() {
    local dir
    [ -n "$real_home" ] && [ "$real_home" != "$HOME" ] || return 0
    for dir in "$real_home/.local/share" "$real_home/.config" "$real_home/Desktop"; do
        [ -d "$dir" ] || continue
        find "$dir" -newer "$work/started" -type f -size -4M -print0 2>/dev/null |
            xargs -0 -r grep -lF -- "$work" 2>/dev/null
    done
}
finish() {
    # Wine's helpers may still be writing: the prefix's server ends first.
    "$wine_run" --shutdown >/dev/null 2>&1
    outside=$(written_outside)
    [ -z "$outside" ] || fail "written outside the test's folder:"$'\n'"$outside"
    if [ "$failures" -eq 0 ]; then echo "package $case_name: all held"; exit 0; fi
    echo "package $case_name: $failures failed" >&2
    exit 1
}

winpath() { echo "Z:${1//\//\\}"; }
program_files=$WINEPREFIX/drive_c/Program\ Files/Torvane
installed='C:\Program Files\Torvane'
classes='HKLM\Software\Classes'
settings='HKCU\Software\Quennel\Torvane\Connection Settings'
clsid='{449481E0-8F2F-47D2-BD48-834DBB1D9672}'
# Every file the package carries: what dist/ holds.
files=()
for f in "$dist"/*; do files+=("${f##*/}"); done

msiexec() {  # args... -> $mstatus
    "$wine_run" msiexec "$@" >"$work/msiexec.out" 2>&1
    mstatus=$?
}
install() {  # msi
    msiexec /i "$(winpath "$1")" /qn
    [ "$mstatus" -eq 0 ] || fail "msiexec /i $(basename "$1") ended with $mstatus: $(cat "$work/msiexec.out")"
}
reg_value() {  # key, value name ("" for the default) -> the text, status 1 when missing
    local out
    if [ -n "$2" ]; then
        out=$("$wine_run" reg query "$1" /v "$2" 2>/dev/null) || return 1
    else
        out=$("$wine_run" reg query "$1" /ve 2>/dev/null) || return 1
    fi
    printf '%s\n' "$out" | tr -d '\r' | sed -n 's/^    .*    REG_[A-Z_]*    //p' | head -1
}
key_exists() { "$wine_run" reg query "$1" >/dev/null 2>&1; }
expect_value() {  # key, name, expected
    local got
    got=$(reg_value "$1" "$2") || { fail "$1 [$2] is missing"; return; }
    [ "$got" = "$3" ] || fail "$1 [$2] is \"$got\", expected \"$3\""
}
# The entries of Programs and Features named Torvane: "key|version|publisher".
arp_entries() {
    local uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' key
    "$wine_run" reg query "$uninstall" 2>/dev/null | tr -d '\r' | grep -i '^HKEY_LOCAL_MACHINE\\.*\\Uninstall\\.' |
        while read -r key; do
            [ "$(reg_value "$key" DisplayName)" = Torvane ] || continue
            echo "$key|$(reg_value "$key" DisplayVersion)|$(reg_value "$key" Publisher)"
        done
}
shortcut() {  # the installed Start menu shortcut: Wine puts a per-machine one in the user's menu
    find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/Torvane.lnk' 2>/dev/null | head -1
}
seed_settings() {  # as Torvane stores them: the installed sample
    "$wine_run" reg add "$settings" /v server /t REG_SZ /d "sqlite:$installed\\demo.sqlite" /f \
        >/dev/null 2>&1 || fail "seeding the settings failed"
}

case $case_name in
install)
    install "$msi"
    for f in "${files[@]}"; do
        if [ ! -f "$program_files/$f" ]; then fail "$f is not installed"
        elif ! cmp -s "$dist/$f" "$program_files/$f"; then fail "$f differs from dist/$f"; fi
    done
    for f in "$program_files"/*; do
        [ -f "$dist/${f##*/}" ] || fail "installed, but not a file of dist/: ${f##*/}"
    done
    link=$(shortcut)
    [ -n "$link" ] || fail "no Start menu shortcut Torvane.lnk"
    # The package's own tables: the shortcut in the programs menu to the
    # installed program; no self-registration and no code of ours at install.
    msiinfo export "$msi" Shortcut | tr -d '\r' | grep -q $'^StartMenuTorvane\tProgramMenuFolder\tTorvane\tProgram\t\\[#TorvaneExe\\]' ||
        fail "the Shortcut table: $(msiinfo export "$msi" Shortcut)"
    ! msiinfo tables "$msi" | grep -qx SelfReg || [ -z "$(msiinfo export "$msi" SelfReg | sed 1,3d)" ] ||
        fail "the package self-registers a library"
    # The one custom action sets a property (type 51): the install location.
    [ -z "$(msiinfo export "$msi" CustomAction | tr -d '\r' | sed 1,3d | grep -v '^WIX_\|Downgrade' |
        awk -F'\t' '$1 != "SetInstallLocation" || $2 % 64 != 51 || $3 != "ARPINSTALLLOCATION"')" ] ||
        fail "custom actions: $(msiinfo export "$msi" CustomAction)"
    # Programs and Features.
    entries=$(arp_entries)
    [ "$(printf '%s\n' "$entries" | grep -c .)" -eq 1 ] || fail "Programs and Features: \"$entries\""
    [ "${entries#*|}" = "$version|Quennel" ] || fail "Programs and Features shows \"$entries\""
    # Where it is installed, as the entry says it.
    expect_value "${entries%%|*}" InstallLocation "$installed\\"
    msiinfo export "$msi" Property | tr -d '\r' | grep -qx "ProductVersion	$version" ||
        fail "the package's ProductVersion is not $version"
    msiinfo export "$msi" Property | tr -d '\r' | grep -qx "ALLUSERS	1" || fail "not per machine"
    # Its icon there (Wine writes no DisplayIcon; Windows takes it from these).
    msiinfo export "$msi" Property | tr -d '\r' | grep -qx "ARPPRODUCTICON	Torvane.exe" ||
        fail "no icon named for Programs and Features"
    # (The export writes the icon's file to ./Icon/: in the test's own folder.)
    (cd "$work" && msiinfo export "$msi" Icon) | tr -d '\r' | grep -q "^Torvane.exe	" ||
        fail "no icon in the package"
    # The class, as its own registration writes it, under HKLM.
    expect_value "$classes\\CLSID\\$clsid" "" QuennelRegistryEditor.Registry
    expect_value "$classes\\CLSID\\$clsid\\InprocServer32" "" "$installed\\Registry.dll"
    expect_value "$classes\\CLSID\\$clsid\\InprocServer32" ThreadingModel Apartment
    expect_value "$classes\\CLSID\\$clsid\\ProgID" "" QuennelRegistryEditor.Registry
    expect_value "$classes\\QuennelRegistryEditor.Registry\\CLSID" "" "$clsid"
    expect_value "$classes\\TypeLib\\{83D4ABA0-4880-4CC9-B0ED-7F577B0BF588}\\b.0\\0\\win64" "" "$installed\\Registry.dll"
    expect_value "$classes\\Interface\\{342CD426-D6A5-41FF-9C57-849748226D59}\\TypeLib" Version b.0
    # One version in every program's resource.
    mapfile -t programs < <(printf '%s\n' "${files[@]}" | grep -E '\.(exe|dll)$')
    args=()
    for p in "${programs[@]}"; do args+=("$installed\\$p"); done
    "$wine_run" "$client" versions "${args[@]}" >"$work/versions" 2>&1 || fail "versions: $(cat "$work/versions")"
    tr -d '\r' <"$work/versions" >"$work/versions.lf"
    for p in "${programs[@]}"; do
        line=$(grep -F "\\$p|" "$work/versions.lf")
        if [ "$p" = Registry.dll ]; then
            # The class library keeps its own version, which its callers know it by.
            [ "${line#*|}" = "1.0.0.4|1.00.0004|1.00.0004|Quennel" ] || fail "Registry.dll's version: $line"
        else
            [ "${line#*|}" = "$version.0|$version|$version|Quennel" ] || fail "$p's version: \"$line\""
        fi
    done
    ;;
class)
    install "$msi"
    "$wine_run" "$client" class >"$work/client" 2>&1 || fail "the client: $(cat "$work/client")"
    cat "$work/client"
    grep -qiF "loaded: $installed\\Registry.dll" <(tr -d '\r' <"$work/client") ||
        fail "the class was not served by the installed library"
    ;;
program)
    "$wine_run" --prepare || fail "no virtual display"
    install "$msi"
    seed_settings
    link=$(shortcut)
    [ -n "$link" ] || fail "no Start menu shortcut"
    "$wine_run" "$client" start "$(winpath "$link")" 60 >"$work/client" 2>&1 ||
        fail "Torvane from the shortcut: $(cat "$work/client")"
    tr -d '\r' <"$work/client" >"$work/client.lf"
    grep -qxF "target: $installed\\Torvane.exe" "$work/client.lf" || fail "the shortcut's target: $(head -2 "$work/client.lf")"
    folder=$(sed -n 's/^folder: //p' "$work/client.lf")
    [ "${folder%\\}" = "$installed" ] || fail "the shortcut's folder: $folder"
    [ "$(grep -m1 '^entry: ' "$work/client.lf")" = "entry: Everybody" ] || fail "the list does not begin with Everybody"
    # Users of the sample, one with letters outside ASCII.
    for user in "Lefèvre Zoë" "O'Brien Patrick" "Müller Jürgen"; do
        grep -q "^entry: $user : ([0-9]*)$" "$work/client.lf" || fail "$user is not listed"
    done
    echo "$(grep -c '^entry: ' "$work/client.lf") list entries"
    ;;
access)
    install "$msi"
    "$wine_run" "$installed\\torvane-access.exe" --server "sqlite:$installed\\demo.sqlite" \
        --user ADMIN --format csv >"$work/named" 2>&1 || fail "torvane-access --server: $(cat "$work/named")"
    [ "$(head -1 "$work/named")" = $'lastname,firstname,usercode,type,userid,family,name,route,via_id,via_name\r' ] ||
        fail "no CSV answer: $(head -3 "$work/named")"
    grep -q ',ADMIN,' "$work/named" || fail "ADMIN's rows missing"
    # On the settings stored through the installed Registry class.
    seed_settings
    "$wine_run" "$installed\\torvane-access.exe" --user ADMIN --format csv >"$work/stored" 2>&1 ||
        fail "torvane-access on the stored settings: $(cat "$work/stored")"
    cmp -s "$work/named" "$work/stored" || fail "the stored settings gave another answer"
    "$wine_run" "$installed\\torvane-access.exe" --user "Nobody Here" >/dev/null 2>&1
    [ $? -eq 1 ] || fail "no such user: not status 1"
    ;;
upgrade)
    # The same package at a lower version, with one more file.
    old_version=0.0.1
    mkdir -p "$work/old"
    cp "$dist"/* "$work/old/"
    echo "Only in the older package." >"$work/old/older-notes.txt"
    sed -e "s/Version=\"$version\"/Version=\"$old_version\"/" \
        -e 's|<File Id="ReadmeTxt"|<File Id="OlderNotes" Name="older-notes.txt" Source="older-notes.txt"/>\n            &|' \
        "$wxs" >"$work/old.wxs"
    (cd "$work/old" && "$wixl" -a x64 -o "$work/old.msi" "$work/old.wxs" 2>"$work/wixl.err") ||
        fail "building the older package: $(cat "$work/wixl.err")"
    install "$work/old.msi"
    [ -f "$program_files/older-notes.txt" ] || fail "the older package put its own file nowhere"
    [ "$(arp_entries | cut -d'|' -f2)" = "$old_version" ] || fail "the older is not installed: $(arp_entries)"
    seed_settings
    install "$msi"
    entries=$(arp_entries)
    [ "$(printf '%s\n' "$entries" | grep -c .)" -eq 1 ] || fail "after the upgrade Programs and Features has: $entries"
    [ "$(printf '%s\n' "$entries" | cut -d'|' -f2)" = "$version" ] || fail "after the upgrade: $entries"
    [ ! -e "$program_files/older-notes.txt" ] || fail "a file of the older package is left"
    for f in "${files[@]}"; do cmp -s "$dist/$f" "$program_files/$f" || fail "$f is not the newer one"; done
    expect_value "$settings" server "sqlite:$installed\\demo.sqlite"
    # The older over the newer: refused, with the package's message, and
    # the newer stays.
    msiexec /i "$(winpath "$work/old.msi")" /qn
    [ "$mstatus" -ne 0 ] || fail "the older package was installed over the newer"
    [ "$(arp_entries | cut -d'|' -f2)" = "$version" ] || fail "after the refusal: $(arp_entries)"
    msiinfo export "$msi" LaunchCondition | grep -q "A newer version of Torvane is already installed" ||
        fail "the package has no message for a downgrade: $(msiinfo export "$msi" LaunchCondition)"
    ;;
task)
    install "$msi"
    task_file=$program_files/torvane-record-task.xml
    [ -f "$task_file" ] || fail "the task is not installed beside the README"
    [ "$(head -c 2 "$task_file" | od -An -tx1 | tr -d ' ')" = fffe ] ||
        fail "the task is not in UTF-16 with its byte order mark"
    xmllint --noout "$task_file" 2>"$work/xmllint.err" || fail "the task is not well-formed: $(cat "$work/xmllint.err")"
    # A path of element names (Task/Actions/Exec) in the task's namespace.
    task_value() {
        local path="" name
        for name in ${1//\// }; do path+="/*[local-name()='$name' and namespace-uri()='$task_ns']"; done
        xmllint --xpath "string($path)" "$task_file" 2>/dev/null
    }
    task_count() {
        local path="" name
        for name in ${1//\// }; do path+="/*[local-name()='$name' and namespace-uri()='$task_ns']"; done
        xmllint --xpath "count($path)" "$task_file" 2>/dev/null
    }
    task_ns=http://schemas.microsoft.com/windows/2004/02/mit/task
    [ "$(task_count Task)" = 1 ] || fail "the root is not a Task of the namespace $task_ns"
    version_attr=$(xmllint --xpath "string(/*/@version)" "$task_file")
    [ "$version_attr" = 1.2 ] || fail "the task's version is \"$version_attr\""
    for element in RegistrationInfo/Description Triggers/CalendarTrigger Principals/Principal \
                   Settings Actions/Exec/Command; do
        [ "$(task_count "Task/$element")" = 1 ] || fail "the task has no single $element"
    done
    # Every day at two, a missed night made up.
    start=$(task_value Task/Triggers/CalendarTrigger/StartBoundary)
    [[ $start =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}T02:00:00$ ]] || fail "the trigger starts at \"$start\""
    [ "$(task_value Task/Triggers/CalendarTrigger/ScheduleByDay/DaysInterval)" = 1 ] ||
        fail "the trigger is not every day"
    [ "$(task_value Task/Settings/StartWhenAvailable)" = true ] || fail "a missed night is not made up"
    [ "$(task_value Task/Settings/Enabled)" = true ] || fail "the task is not enabled"
    [ "$(task_value Task/Principals/Principal/LogonType)" = InteractiveToken ] ||
        fail "the task asks for a stored password or a service account"
    # The installed program, on the stored settings.
    command=$(task_value Task/Actions/Exec/Command)
    [ "$command" = '%ProgramFiles%\Torvane\torvane-access.exe' ] || fail "the task runs \"$command\""
    [ "$(task_value Task/Actions/Exec/Arguments)" = --record ] ||
        fail "the task's arguments: \"$(task_value Task/Actions/Exec/Arguments)\""
    # Registered as the README says.
    "$wine_run" schtasks /Create /TN 'Torvane\Nightly recording' /XML "$installed\\torvane-record-task.xml" \
        >"$work/schtasks.out" 2>&1 || fail "schtasks /Create /XML: $(cat "$work/schtasks.out")"
    [ -f "$WINEPREFIX/drive_c/windows/system32/tasks/Torvane/Nightly recording" ] ||
        fail "schtasks registered no task"
    ;;
rebuild)
    # The same version built again (wixl gives each build a product code of
    # its own), with one more file to tell the two apart.
    mkdir -p "$work/again"
    cp "$dist"/* "$work/again/"
    echo "Only in the rebuild." >"$work/again/rebuild-notes.txt"
    sed -e 's|<File Id="ReadmeTxt"|<File Id="RebuildNotes" Name="rebuild-notes.txt" Source="rebuild-notes.txt"/>\n            &|' \
        "$wxs" >"$work/again.wxs"
    (cd "$work/again" && "$wixl" -a x64 -o "$work/again.msi" "$work/again.wxs" 2>"$work/wixl.err") ||
        fail "building the rebuild: $(cat "$work/wixl.err")"
    product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
    first=$(product_code "$msi") again=$(product_code "$work/again.msi")
    [ -n "$first" ] && [ "$first" != "$again" ] || fail "the rebuild has the product code $again, the package $first"
    install "$msi"
    seed_settings
    # Each over the other: one entry afterwards, that of the package last
    # installed, with its files and no other's.
    for step in "$work/again.msi|$again|present" "$msi|$first|absent"; do
        IFS='|' read -r package code notes <<<"$step"
        install "$package"
        entries=$(arp_entries)
        [ "$(printf '%s\n' "$entries" | grep -c .)" -eq 1 ] ||
            fail "after $(basename "$package") Programs and Features has: $entries"
        case $entries in
            *"\\$code|$version|Quennel") ;;
            *) fail "after $(basename "$package") Programs and Features shows \"$entries\", not $code" ;;
        esac
        if [ "$notes" = present ]; then
            [ -f "$program_files/rebuild-notes.txt" ] || fail "the rebuild's own file is not installed"
        else
            [ ! -e "$program_files/rebuild-notes.txt" ] || fail "the rebuild's own file is left"
        fi
        for f in "${files[@]}"; do cmp -s "$dist/$f" "$program_files/$f" || fail "$f is not in place after $(basename "$package")"; done
    done
    expect_value "$settings" server "sqlite:$installed\\demo.sqlite"
    ;;
uninstall)
    install "$msi"
    seed_settings
    "$wine_run" reg add 'HKCU\Software\Quennel\Torvane\Scrambler' /v scramblerKey /d MYKEY /f >/dev/null 2>&1
    [ -n "$(shortcut)" ] || fail "no shortcut to remove"
    msiexec /x "$(winpath "$msi")" /qn
    [ "$mstatus" -eq 0 ] || fail "msiexec /x ended with $mstatus: $(cat "$work/msiexec.out")"
    [ ! -e "$program_files" ] || fail "left in Program Files: $(ls -A "$program_files")"
    [ -z "$(shortcut)" ] || fail "the shortcut is left: $(shortcut)"
    for key in "CLSID\\$clsid" QuennelRegistryEditor.Registry \
               'TypeLib\{83D4ABA0-4880-4CC9-B0ED-7F577B0BF588}' \
               'Interface\{342CD426-D6A5-41FF-9C57-849748226D59}'; do
        ! key_exists "$classes\\$key" || fail "left: $classes\\$key"
        ! key_exists "HKCR\\$key" || fail "left: HKCR\\$key"
    done
    [ -z "$(arp_entries)" ] || fail "Programs and Features still lists $(arp_entries)"
    expect_value "$settings" server "sqlite:$installed\\demo.sqlite"
    expect_value 'HKCU\Software\Quennel\Torvane\Scrambler' scramblerKey MYKEY
    ;;
*)
    echo "usage: package_test.sh install|class|program|access|task|upgrade|rebuild|uninstall ..." >&2
    exit 2
    ;;
esac
finish
