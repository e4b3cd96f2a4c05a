#!/usr/bin/env bash
# Runs the real program under Wine as a user would, with xdotool on the X
# display of the test session: picks a task, types the names (or starts the
# program with them on its command line, as "Open with" does), starts it,
# waits for the files, presses "Ok" and expects exit code 0. Saves a
# screenshot of each window it meets into OUT.
#   blackbox.sh EXE ROW_READER OUT [smoke]
# ROW_READER prints the texts of a window's edit boxes (row_reader.cpp).
# smoke: one create, one apply and one apply to files of the command line,
# for the 64-bit program.
set -euo pipefail
exe="$1"
row_reader="$2"
out="$3"
mode="${4:-full}"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under scripts/test's Wine session" >&2; exit 1; }
. "$(dirname "$0")/../support/window-run.sh"
. "$(dirname "$0")/../support/wine-windows.sh"

# type_at X Y TEXT: clicks into the edit box at (X, Y) and types TEXT.
type_at() {
  click "$1" "$2"
  xdotool type --delay 2 -- "$3"
}

# start_program [FILE...]: starts the program, with the files on its command
# line, and waits for the menu.
start_program() {
  wine "$exe" "$@" &
  program=$!
  find_window "Veltro-Menu " 515 95
}

# Presses "Ok" until the program ends (it stays disabled while the operation
# runs), then expects exit code 0.
press_ok_and_expect_exit() {
  find_window "KVT : $1" 610 345
  local tries
  for tries in $(seq 1 50); do
    click 300 325
    if wait_for 2 exited; then break; fi
  done
  exited || fail "'Ok' did not end the program"
  local code=0
  wait "$program" || code=$?
  program=""
  [ "$code" -eq 0 ] || fail "exit code $code"
}

file_done() { [ -s "$1" ] && ! [ -e "$1.ktm" ]; }

# xdotool cannot type letters outside the keyboard map into Wine; names in
# other scripts are typed in-process, and given here on the command line.
# Wine reads the names of the command line and of the files in UTF-8.
export LC_ALL=C.UTF-8
original="$work/original.bin"
modified="$work/modified.bin"
head -c 200000 /dev/urandom >"$original"
cp "$original" "$modified"
printf 'changed' | dd of="$modified" bs=1 seek=5000 conv=notrunc status=none
printf 'more' >>"$modified"
patch="$work/change.kvt"

# Create: menu, task window, status window.
start_program
shot menu
click 130 75 # "Create a new patch"
find_window "KVT : Create a new patch" 535 205 task
rows_are "KVT : Create a new patch" "" "" "" # started without names
type_at 200 40 "$(winpath "$patch")"
type_at 200 95 "$(winpath "$original")"
type_at 200 150 "$(winpath "$modified")"
shot create-window
click 135 185 # "Create patch"
wait_for 60 file_done "$patch" || fail "no patch written"
find_window "KVT : Create patch" 610 345
shot status-create
press_ok_and_expect_exit "Create patch"

# Apply to a new file: the patch turns the modified file back into the original.
restored="$work/restored.bin"
start_program
click 385 40 # "Apply patch to a new file"
find_window "KVT : Apply patch to a new file" 535 230 task
type_at 200 40 "$(winpath "$patch")"
type_at 200 95 "$(winpath "$modified")"
type_at 200 150 "$(winpath "$restored")"
shot apply-new-window
click 135 210 # "Apply patch"
wait_for 60 same "$restored" "$original" || fail "the restored file differs"
find_window "KVT : Apply patch" 610 345
shot status-apply
press_ok_and_expect_exit "Apply patch"

# Open with: the names of patch, source and target on the command line, in
# several scripts and relative to the program's folder, fill the rows of the
# task the user picks; "Apply patch" then needs nothing typed.
cp "$patch" "$work/патч 補丁.kvt"
cp "$modified" "$work/изменён αλλαγή.bin"
cd "$work"
start_program "патч 補丁.kvt" "изменён αλλαγή.bin" "復元 восстановлен.bin"
click 385 40 # "Apply patch to a new file"
find_window "KVT : Apply patch to a new file" 535 230 task
rows_are "KVT : Apply patch to a new file" "$(winpath "$work/патч 補丁.kvt")" \
  "$(winpath "$work/изменён αλλαγή.bin")" "$(winpath "$work/復元 восстановлен.bin")"
shot open-with-apply-new-window
click 135 210 # "Apply patch"
wait_for 60 same "$work/復元 восстановлен.bin" "$original" || fail "the files of the command line were not patched"
press_ok_and_expect_exit "Apply patch"

[ "$mode" = smoke ] && exit 0

# Open with, creating: the first two names that are no patch are the original
# and the modified file, wherever the patch's name stands.
start_program "$(winpath "$work/new.KVT")" "$(winpath "$original")" "$(winpath "$modified")"
click 130 75 # "Create a new patch"
find_window "KVT : Create a new patch" 535 205 task
rows_are "KVT : Create a new patch" "$(winpath "$work/new.KVT")" "$(winpath "$original")" \
  "$(winpath "$modified")"
click 135 185 # "Create patch"
wait_for 60 file_done "$work/new.KVT" || fail "no patch written for the files of the command line"
press_ok_and_expect_exit "Create patch"
same "$work/new.KVT" "$patch" || fail "the patch of the command line's files differs"

# Open with, in place: the target before the patch.
cp "$original" "$work/in place.bin"
start_program "in place.bin" "change.kvt"
click 130 40 # "Apply patch to an existing file"
find_window "KVT : Apply patch to an existing file" 535 150 task
rows_are "KVT : Apply patch to an existing file" "$(winpath "$work/change.kvt")" \
  "$(winpath "$work/in place.bin")"
click 135 130 # "Apply patch"
wait_for 60 same "$work/in place.bin" "$modified" || fail "the command line's target was not patched in place"
press_ok_and_expect_exit "Apply patch"

# Apply in place: the copy of the original becomes the modified file.
target="$work/target.bin"
cp "$original" "$target"
start_program
click 130 40 # "Apply patch to an existing file"
find_window "KVT : Apply patch to an existing file" 535 150 task
type_at 200 40 "$(winpath "$patch")"
type_at 200 95 "$(winpath "$target")"
shot apply-existing-window
click 135 130 # "Apply patch"
wait_for 60 same "$target" "$modified" || fail "the target was not patched in place"
press_ok_and_expect_exit "Apply patch"
[ ! -e "$target.ktm" ] || fail "temporary file left behind"

# Quitting: "Quit program" in a task window, and the menu's close box.
start_program
click 130 40
find_window "KVT : Apply patch to an existing file" 535 150 task
click 400 130 # "Quit program"
wait_for 20 exited || fail "'Quit program' did not end the program"
wait "$program" || fail "exit code $? after 'Quit program'"
program=""

start_program
click 100 15 # on the prompt: the window takes the keyboard, nothing else happens
xdotool key alt+F4
wait_for 20 exited || fail "the close box did not end the program"
wait "$program" || fail "exit code $? after closing the menu"
program=""
xdotool mousemove 0 0
echo "black-box runs passed; screenshots in $out"
