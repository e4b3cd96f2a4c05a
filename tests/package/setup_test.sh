#!/usr/bin/env bash
# Installs the Windows setup under Wine, on a Wine prefix of its own, as a
# user would, and reads back what it made: refused on a system older than the
# programs support; installed silently for the user over a setup of an older
# version (one entry, the new version), then repaired; its files, shortcut,
# ".kvt" type, "Open with" and entry under installed programs; a patch opened
# through the type's "Open" verb fills the patch row of the task picked in the
# menu; the uninstaller leaves the user's classes, programs and PATH (longer
# than 1,024 characters) as they were before. Then once more for all users,
# the patch opened by Wine's own "start", and a ".kvt" that another program
# took over in the meantime kept by the uninstaller. Last, the 32-bit
# programs on 32-bit Windows.
#   setup_test.sh SETUP FILES HELPER ROW_READER OUT
# FILES: the folder of the zip's files, of which the test builds the older
# setup; HELPER: path_entry.exe; OUT: the folder of the failure's picture.
# Needs the X display of the test session. Ends at the first fault, with
# "FAIL: ..." on stderr.
set -euo pipefail
setup="$(realpath "$1")"
files="$(realpath "$2")"
helper="$(realpath "$3")"
row_reader="$(realpath "$4")"
out="$5"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under scripts/test's Wine session" >&2; exit 1; }
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/window-run.sh"
. "$here/../support/wine-windows.sh"

# Prefixes and wineservers of the test's own, ended by their id.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset WINELOADER WINESERVER
servers=()
end_test() {
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then kill "$program" 2>/dev/null || true; fi
  program=""
  local server
  for server in "${servers[@]}"; do
    WINEPREFIX="${server#*:}" wineserver -k 2>/dev/null || true
    kill "${server%%:*}" 2>/dev/null || true
    wait "${server%%:*}" 2>/dev/null || true
  done
  cleanup
}
trap end_test EXIT
# new_prefix FOLDER ARCH: a new Wine prefix of 64-bit or 32-bit Windows
# (win64, win32), in use from here on.
new_prefix() {
  export WINEPREFIX="$1" WINEARCH="$2"
  mkdir -p "$WINEPREFIX"
  wineserver -f -p >/dev/null 2>&1 &
  servers+=("$!:$WINEPREFIX")
  wineboot --init >/dev/null 2>&1 || true
  # The display has no window manager: Wine draws the frames itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}
new_prefix "$work/prefix" win64

# reg_data KEY [NAME]: the data of the value NAME of KEY (its default value
# without NAME), in the registry's 64-bit half; fails when there is none.
reg_data() {
  local which=(/ve) listing
  [ $# -lt 2 ] || which=(/v "$2")
  listing="$(wine reg query "$1" "${which[@]}" /reg:64 2>/dev/null | tr -d '\r')" || return 1
  sed -n 's/^    .*    REG_[A-Z_]*    //p' <<<"$listing"
}
has_key() { wine reg query "$1" /reg:64 >/dev/null 2>&1; }
# The keys of the entries under the user's installed programs.
entries_of_programs() {
  wine reg query "$entries" 2>/dev/null | tr -d '\r' | grep '^HKEY_.*\\Uninstall\\' || true
}
# export_key KEY FILE: KEY with its values and subkeys, in UTF-8, to compare.
export_key() {
  rm -f "$work/export.reg"
  if wine reg export "$1" "$work/export.reg" /reg:64 >/dev/null 2>&1; then
    iconv -f UTF-16 -t UTF-8 "$work/export.reg" | tr -d '\r' >"$2"
  else
    : >"$2"
  fi
}
is() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}
windows_folder() { wine cmd /c echo "%$1%" | tr -d '\r'; }
unix_path() { winepath -u "$1" 2>/dev/null; }
# runs_setup EXE OPTION...: runs a setup or an uninstaller, which must end with status 0.
runs_setup() {
  local code=0
  wine "$@" >/dev/null 2>&1 || code=$?
  [ "$code" -eq 0 ] || fail "'${1##*/} ${*:2}' ended with status $code"
}
gone() { ! [ -e "$1" ]; }
# uninstalls FOLDER: runs its uninstaller, which goes on from a copy of
# itself, and waits until the folder has gone (removed last).
uninstalls() {
  local unix_folder
  unix_folder="$(unix_path "$1")"
  runs_setup "$unix_folder/uninstall.exe" /S
  wait_for 60 gone "$unix_folder" || fail "the uninstaller left $1"
}
# opens_in_task PROGRAM_PID MENU_X MENU_Y TITLE WIDTH HEIGHT QUIT_Y ROW...:
# the program shows its menu, the button at (MENU_X, MENU_Y) opens the task
# window TITLE, whose rows hold the ROWs; "Quit program" then ends it.
opens_in_task() {
  program="$1"
  local title="$4" width="$5" height="$6" quit_y="$7"
  find_window "Veltro-Menu " 515 95
  click "$2" "$3"
  find_window "$title" "$width" "$height" task
  shift 7
  rows_are "$title" "$@"
  click 400 "$quit_y"
  wait_for 30 exited || fail "'Quit program' did not end the program"
  program=""
}

version="${setup##*/veltro-}"
version="${version%-setup.exe}"
entries='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
entry="$entries\\Veltro"
classes='HKCU\Software\Classes'
folder="$(windows_folder LOCALAPPDATA)\\Programs\\Veltro"
shortcut="$(windows_folder APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Veltro.lnk"
program_command="\"$folder\\veltro.exe\" \"%1\""
program_icon="$folder\\veltro.exe,0"

# Refused before Windows Vista, with nothing installed.
system_version="$(wine winecfg -v | tr -d '\r')"
wine winecfg -v winxp64 >/dev/null 2>&1
code=0
wine "$setup" /S >/dev/null 2>&1 || code=$?
is "exit status of the setup on Windows XP" 3 "$code"
! has_key "$entry" || fail "the setup installed on Windows XP"
wine winecfg -v "$system_version" >/dev/null 2>&1

# A user's PATH longer than what the setup's own texts hold, naming a
# variable; and what the user's registry holds before any install.
long_path=""
for i in $(seq 1 40); do long_path+="C:\\Tools\\a folder with a rather long name, number $i;"; done
long_path+="%USERPROFILE%\\bin"
wine reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d "$long_path" /f >/dev/null 2>&1
[ "$(reg_data 'HKCU\Environment' Path)" = "$long_path" ] || fail "the test's PATH was not written"
# Windows gives every user a key of classes; the new prefix has none yet.
wine reg add "$classes" /f >/dev/null 2>&1
export_key "$classes" "$work/classes-before.reg"
entries_before="$(entries_of_programs)"
export_key 'HKCU\Environment' "$work/environment-before.reg"

# An older version, then this one over it with kvt on the PATH.
old_setup="$work/veltro-0.9.0-setup.exe"
makensis -V1 -DVERSION=0.9.0 -DFILES="$files" -DHELPER="$helper" \
  -DICON="$here/../../app/resources/veltro.ico" -DOUTFILE="$old_setup" \
  "$here/../../packaging/windows/veltro-setup.nsi" >/dev/null || fail "makensis of the older setup"
runs_setup "$old_setup" /S
is "version of the older install" 0.9.0 "$(reg_data "$entry" DisplayVersion)"
is "PATH without /PATH" "$long_path" "$(reg_data 'HKCU\Environment' Path)"
runs_setup "$setup" /S /PATH
is "entries named Veltro after the upgrade" 1 \
  "$(wine reg query "$entries" /s | tr -d '\r' | grep -c '^    DisplayName    REG_SZ    Veltro$')"
is "version after the upgrade" "$version" "$(reg_data "$entry" DisplayVersion)"

check_user_install() {
  local unix_folder
  unix_folder="$(unix_path "$folder")"
  is "installed files" "LICENSE.txt kvt.exe readme.txt uninstall.exe veltro.exe" \
    "$(cd "$unix_folder" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')"
  # The 64-bit programs on 64-bit Windows, under the names a user types.
  cmp -s "$unix_folder/veltro.exe" "$files/veltro64.exe" || fail "veltro.exe is not the 64-bit program"
  cmp -s "$unix_folder/kvt.exe" "$files/kvt64.exe" || fail "kvt.exe is not the 64-bit tool"
  strings -el "$(unix_path "$shortcut")" | grep -qiF "$folder\\veltro.exe" ||
    fail "no Start menu shortcut to $folder\\veltro.exe"
  is ".kvt" Veltro.Patch "$(reg_data "$classes\\.kvt")"
  is "the type's name" "KVT patch" "$(reg_data "$classes\\Veltro.Patch")"
  is "the type's icon" "$program_icon" "$(reg_data "$classes\\Veltro.Patch\\DefaultIcon")"
  is "the type's Open" "$program_command" "$(reg_data "$classes\\Veltro.Patch\\shell\\open\\command")"
  is "Open with" "$program_command" \
    "$(reg_data "$classes\\Applications\\veltro.exe\\shell\\open\\command")"
  has_key "$classes\\*\\OpenWithList\\veltro.exe" || fail "the program is not in Open with of any file"
  is "entry's name" Veltro "$(reg_data "$entry" DisplayName)"
  is "entry's publisher" "The Veltro developers" "$(reg_data "$entry" Publisher)"
  is "entry's icon" "$program_icon" "$(reg_data "$entry" DisplayIcon)"
  is "entry's uninstaller" "\"$folder\\uninstall.exe\"" "$(reg_data "$entry" UninstallString)"
  local size
  size="$(reg_data "$entry" EstimatedSize)"
  [ $((size)) -ge $(($(du -sk "$unix_folder" | cut -f1) / 2)) ] || fail "entry's size $size KiB"
  is "PATH" "$long_path;$folder" "$(reg_data 'HKCU\Environment' Path)"
  wine reg query 'HKCU\Environment' /v Path | grep 'REG_EXPAND_SZ' >/dev/null || fail "PATH is no longer REG_EXPAND_SZ"
}
check_user_install

# The same version again repairs: a lost file comes back, the rest stays
# as it was, kvt once on the PATH.
rm "$(unix_path "$folder")/veltro.exe"
runs_setup "$setup" /S
check_user_install

# "Open" of a patch, as the shell runs it: the command of the type's verb
# with the patch's name for %1. (Wine's shell reads the types of all users
# only: the all-users install below opens the patch through Wine's "start".)
head -c 3000 /dev/urandom >"$work/original.bin"
cp "$work/original.bin" "$work/modified.bin"
printf 'changed' | dd of="$work/modified.bin" bs=1 seek=100 conv=notrunc status=none
patch="$work/a patch.kvt"
wine "$files/kvt.exe" create "$(winpath "$patch")" "$(winpath "$work/original.bin")" \
  "$(winpath "$work/modified.bin")" >/dev/null 2>&1 || fail "kvt create"
command="$(reg_data "$classes\\$(reg_data "$classes\\.kvt")\\shell\\open\\command")"
[[ $command =~ ^\"([^\"]+)\"\ \"%1\"$ ]] || fail "the verb's command [$command]"
wine "${BASH_REMATCH[1]}" "$(winpath "$patch")" &
opens_in_task $! 385 40 "KVT : Apply patch to a new file" 535 230 210 "$(winpath "$patch")" "" ""

uninstalls "$folder"
! [ -e "$(unix_path "$shortcut")" ] || fail "the uninstaller left the shortcut"
export_key "$classes" "$work/classes-after.reg"
diff "$work/classes-before.reg" "$work/classes-after.reg" >"$work/changes" ||
  fail "the uninstaller changed the user's classes: $(cat "$work/changes")"
is "entries of installed programs after the uninstall" "$entries_before" "$(entries_of_programs)"
is "PATH after the uninstall" "$long_path" "$(reg_data 'HKCU\Environment' Path)"
export_key 'HKCU\Environment' "$work/environment-after.reg"
cmp -s "$work/environment-before.reg" "$work/environment-after.reg" ||
  fail "the uninstaller changed the user's environment"

# For all users: Program Files, the Start menu of all users, the keys of the
# machine, the PATH of all users.
system_environment='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
system_path="$(reg_data "$system_environment" Path)"
runs_setup "$setup" /S /ALLUSERS /PATH
folder="$(windows_folder ProgramW6432)\\Veltro"
machine_entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltro'
is "entry of all users" "$version" "$(reg_data "$machine_entry" DisplayVersion)"
! has_key "$entry" || fail "an install for all users made an entry of the user"
cmp -s "$(unix_path "$folder")/veltro.exe" "$files/veltro64.exe" || fail "no veltro.exe in $folder"
[ -e "$(unix_path "$(windows_folder ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\Veltro.lnk")" ] ||
  fail "no shortcut in the Start menu of all users"
is "PATH of all users" "$system_path;$folder" "$(reg_data "$system_environment" Path)"
wine start /wait /unix "$patch" &
opens_in_task $! 130 40 "KVT : Apply patch to an existing file" 535 150 130 "$(winpath "$patch")" ""
# Another program takes ".kvt" over: it keeps it.
wine reg add 'HKLM\Software\Classes\.kvt' /ve /d Other.Patch /f /reg:64 >/dev/null 2>&1
uninstalls "$folder"
is ".kvt of the other program" Other.Patch "$(reg_data 'HKLM\Software\Classes\.kvt')"
! has_key 'HKLM\Software\Classes\Veltro.Patch' || fail "the uninstaller left Veltro.Patch"
! has_key "$machine_entry" || fail "the uninstaller left the entry of all users"
is "PATH of all users after the uninstall" "$system_path" "$(reg_data "$system_environment" Path)"

# 32-bit Windows: the 32-bit programs.
new_prefix "$work/prefix32" win32
runs_setup "$setup" /S
folder="$(unix_path "$(windows_folder LOCALAPPDATA)\\Programs\\Veltro")"
cmp -s "$folder/veltro.exe" "$files/veltro.exe" || fail "veltro.exe is not the 32-bit program on 32-bit Windows"
cmp -s "$folder/kvt.exe" "$files/kvt.exe" || fail "kvt.exe is not the 32-bit tool on 32-bit Windows"
is "version on 32-bit Windows" "$version" "$(reg_data "$entry" DisplayVersion)"
