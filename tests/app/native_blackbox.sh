#!/usr/bin/env bash
# Runs the native program as a user would, with xdotool on its windows on the display of the
# test's own session (tests/support/x-session.sh): picks a task, types the names (or starts the
# program with them on its command line, as "Open with" does), starts it, waits for the files,
# presses "Ok" and expects exit code 0. Create (under a name of several scripts, typed), apply
# to a new file, an input the patch was not made for, the same with bypass, apply in place, and
# apply to files of the command line, and create from files dragged onto the fields from another
# X client (DRAG_SOURCE, tests/support/drag_source.cpp); each output is compared with what kvt
# writes. Creating over an existing file asks first: Return answers No, which keeps the file and
# the window, and Alt+Y answers Yes. Saves a screenshot of each window it meets into OUT.
#   native_blackbox.sh PROGRAM KVT OUT DRAG_SOURCE
set -euo pipefail
export LC_ALL=C.UTF-8
program_file="$1"
kvt="$2"
out="$3"
drag_source="$4"
drag_files="$(cd "$(dirname "$0")/../support" && pwd)/drag-files.sh"
read_rows="$(cd "$(dirname "$0")/../support" && pwd)/read-rows.py"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run it through tests/support/x-session.sh" >&2; exit 1; }
. "$(dirname "$0")/../support/window-run.sh"

# Waits for the window titled $1 of client size $2 x $3, drawn, and makes it the current one.
# The display has no window manager: the window is its client area, with nothing around it,
# but for the room $4 that it keeps below for a note. A slow program (built with the
# sanitizers, on a loaded machine) shows its window before it has laid out its controls: a
# click or a key that came first would be lost.
find_window() {
  wait_for 30 has_window "$1" || fail "no window '$1'"
  wid="$(visible_window "$1")"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  local height=$(($3 + ${4:-0}))
  [ "$WIDTH" -eq "$2" ] && [ "$HEIGHT" -eq "$height" ] || fail "'$1' is $WIDTH x $HEIGHT, not $2 x $height"
  drawn
}

# A task window keeps room for its status bar's note below its controls, the same in every
# task window: measured in the first one found.
note_room=""
find_task_window() {
  if [ -z "$note_room" ]; then
    wait_for 30 has_window "$1" || fail "no window '$1'"
    eval "$(xdotool getwindowgeometry --shell "$(visible_window "$1")")"
    note_room=$((HEIGHT - $3))
    [ "$note_room" -gt 0 ] || fail "'$1' keeps no room for its note"
  fi
  find_window "$1" "$2" "$3" "$note_room"
}

# The pixels of the current window's room for its note, below its client area of height $1,
# as a checksum.
note_strip() {
  import -window "$wid" "$work/strip.png" || fail "picture of the window"
  convert "$work/strip.png" -crop "${WIDTH}x${note_room}+0+$1" +repage rgb:- | md5sum
}

# Whether the current window is still at $1 (its "X Y WIDTH HEIGHT" found before).
in_place() {
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$X $Y $WIDTH $HEIGHT" = "$1" ]
}

# click X Y: a left click at (X, Y) of the current window's client area.
click() {
  xdotool mousemove --window "$wid" "$1" "$2" click 1
}

# type_at X Y TEXT: clicks into the edit box at (X, Y) and types TEXT. xdotool types a letter
# outside the keyboard map through a key that it maps to that letter until the next one; the
# program, which reads its events every 20 ms, must read each such key before the key is mapped
# anew, so those letters go slowly.
# On a loaded machine a key can reach the box before it has the focus, or be lost: the row is
# read back through the accessibility interface, as a screen reader reads it, and typed anew
# until it holds the text.
type_at() {
  local delay=12 row=$((($2 - 40) / 55)) attempt
  if [ "$(printf %s "$3" | LC_ALL=C tr -d '\000-\177' | wc -c)" -gt 0 ]; then delay=100; fi
  for attempt in 1 2 3; do
    click "$1" "$2"
    sleep 0.1
    xdotool key ctrl+a BackSpace
    xdotool type --delay "$delay" -- "$3"
    wait_for 10 row_reads "$row" "$3" && return
  done
  fail "the row at ($1, $2) does not read back what was typed"
}

# row_reads INDEX TEXT: row INDEX (from 0, top to bottom) of the current task window reads TEXT.
row_reads() {
  local title
  title="$(xdotool getwindowname "$wid" 2>/dev/null)" || return 1
  [ "$(/usr/bin/python3 "$read_rows" "$program" "$title" 2>/dev/null | sed -n "$(($1 + 1))p")" = "$2" ]
}

# start_program [FILE...]: starts the program, with the files on its command line, and waits
# for the menu.
start_program() {
  "$program_file" "$@" 2>"$work/stderr" &
  program=$!
  find_window "Veltro-Menu " 515 95
}

# Presses "Ok" of the status window titled $1 until the program ends (it stays disabled while
# the operation runs), then expects exit code 0.
press_ok_and_expect_exit() {
  find_window "$1" 610 345
  for _ in $(seq 1 50); do
    click 300 325
    if wait_for 1 exited; then break; fi
  done
  exited || fail "'Ok' did not end the program"
  local code=0
  wait "$program" || code=$?
  program=""
  [ "$code" -eq 0 ] || fail "exit code $code: $(cat "$work/stderr")"
}

original="$work/original.bin"
modified="$work/modified.bin"
other="$work/other.bin"
head -c 200000 /dev/urandom >"$original"
cp "$original" "$modified"
printf 'changed' | dd of="$modified" bs=1 seek=5000 conv=notrunc status=none
printf 'more' >>"$modified"
cp "$original" "$other"
printf 'other' | dd of="$other" bs=1 seek=100 conv=notrunc status=none
"$kvt" create "$work/expected.kvt" "$original" "$modified" >/dev/null

# Create, under a name of several scripts typed on the keyboard (in lower case, which the
# keyboard map types whole).
patch="$work/патч_補丁_αλλαγή.kvt"
start_program
shot menu
click 130 75 # "Create a new patch"
find_task_window "KVT : Create a new patch" 535 205
type_at 200 40 "$patch"
type_at 200 95 "$original"
type_at 200 150 "$modified"
shot create-window
click 135 185 # "Create patch"
wait_for 30 test -s "$patch" || fail "no patch written under the typed name"
find_window "KVT : Create patch" 610 345
shot status-create
press_ok_and_expect_exit "KVT : Create patch"
same "$patch" "$work/expected.kvt" || fail "the patch differs from kvt's"

# The question over the task window $wid: the other shown window of title $1; its id goes to
# $question.
question_shown() {
  question="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "$wid" | head -1)"
  [ -n "$question" ]
}

# The pointer on the question, looked up afresh: a window of the same title that went while
# the question came up (the search lists it an instant longer) cannot take the pointer.
pointer_on_question() {
  question_shown "KVT : Create a new patch" && xdotool mousemove --window "$question" 5 5 2>/dev/null
}

# answer KEY: with the pointer over the question, KEY; then waits for the question to go.
answer() {
  wait_for 10 pointer_on_question || fail "the pointer never reached the question"
  sleep 0.1
  xdotool key "$1"
  wait_for 10 sh -c "! xdotool search --onlyvisible --name '^KVT : Create a new patch\$' 2>/dev/null | grep -qx '$question'" ||
    fail "the question stayed after $1"
}

# Create again under the name of a file that exists: Return answers No, and the file and the
# window stay; Alt+Y answers Yes, and the patch replaces the file.
printf 'the user'"'"'s own file' >"$patch"
start_program
click 130 75 # "Create a new patch"
find_task_window "KVT : Create a new patch" 535 205
type_at 200 40 "$patch"
type_at 200 95 "$original"
type_at 200 150 "$modified"
click 135 185 # "Create patch"
wait_for 30 question_shown "KVT : Create a new patch" || fail "no question before replacing the patch"
task_wid="$wid" wid="$question"
shot question
wid="$task_wid"
answer Return
[ "$(cat "$patch")" = "the user's own file" ] || fail "the file was replaced after No"
has_window "KVT : Create a new patch" || fail "the task window went after No"
! has_window "KVT : Create patch" || fail "the status window came after No"
click 135 185 # "Create patch"
wait_for 30 question_shown "KVT : Create a new patch" || fail "no question the second time"
answer alt+y
wait_for 30 same "$patch" "$work/expected.kvt" || fail "the patch did not replace the file after Yes"
press_ok_and_expect_exit "KVT : Create patch"

# apply_new SOURCE TARGET [bypass]: the task window of "Apply patch to a new file".
apply_new() {
  start_program
  click 385 40 # "Apply patch to a new file"
  find_task_window "KVT : Apply patch to a new file" 535 230
  type_at 200 40 "$patch"
  type_at 200 95 "$1"
  type_at 200 150 "$2"
  if [ "${3:-}" = bypass ]; then click 100 180; fi
  [ "$2" = "$work/restored.bin" ] && shot apply-new-window
  click 135 210 # "Apply patch"
}

apply_new "$modified" "$work/restored.bin"
wait_for 30 same "$work/restored.bin" "$original" || fail "the restored file differs"
find_window "KVT : Apply patch" 610 345
shot status-apply
press_ok_and_expect_exit "KVT : Apply patch"

# An input the patch was not made for: nothing is written, unless checksums are bypassed.
apply_new "$other" "$work/refused.bin"
press_ok_and_expect_exit "KVT : Apply patch"
[ ! -e "$work/refused.bin" ] || fail "an output was written for the wrong input"
"$kvt" apply --bypass "$work/expected.kvt" "$other" "$work/expected-forced.bin" >/dev/null || true
apply_new "$other" "$work/forced.bin" bypass
wait_for 30 same "$work/forced.bin" "$work/expected-forced.bin" || fail "bypass wrote another output than kvt"
press_ok_and_expect_exit "KVT : Apply patch"

# Apply in place: the copy of the original becomes the modified file.
target="$work/target.bin"
cp "$original" "$target"
start_program
click 130 40 # "Apply patch to an existing file"
find_task_window "KVT : Apply patch to an existing file" 535 150
type_at 200 40 "$patch"
type_at 200 95 "$target"
shot apply-existing-window
click 135 130 # "Apply patch"
wait_for 30 same "$target" "$modified" || fail "the target was not patched in place"
press_ok_and_expect_exit "KVT : Apply patch"
[ ! -e "$target.ktm" ] || fail "temporary file left behind"

# The keyboard alone: Return in an empty row shows the note in the room kept for it, the window
# staying where it is at its size; the note goes once every row is named; keypad Enter in a row
# then starts the task, and Return ends the program once "Ok" has the keyboard.
cp "$original" "$target"
start_program
click 130 40 # "Apply patch to an existing file"
find_task_window "KVT : Apply patch to an existing file" 535 150
place="$X $Y $WIDTH $HEIGHT"
no_note="$(note_strip 150)"
click 200 95
xdotool key Return
note_shown() { [ "$(note_strip 150)" != "$no_note" ]; }
wait_for 30 note_shown || fail "Return in an empty row showed no note"
in_place "$place" || fail "the note moved or sized the window: $X $Y $WIDTH $HEIGHT, not $place"
shot note
type_at 200 40 "$patch"
note_shown || fail "the note went while a row was still empty"
type_at 200 95 "$target"
note_gone() { [ "$(note_strip 150)" = "$no_note" ]; }
wait_for 30 note_gone || fail "the note stayed once every row was named"
in_place "$place" || fail "the note's going moved or sized the window"
xdotool key KP_Enter
wait_for 30 same "$target" "$modified" || fail "keypad Enter in a row did not start the task"
find_window "KVT : Apply patch" 610 345
xdotool mousemove --window "$wid" 300 150 # over the log: the key goes to the window's focus
for _ in $(seq 1 50); do
  xdotool key Return
  if wait_for 1 exited; then break; fi
done
exited || fail "Return did not end the program once the operation was over"
wait "$program" || fail "exit code $? after Return on 'Ok'"
program=""

# Open with: the names of patch, source and target on the command line, in several scripts and
# relative to the folder the program starts in, fill the rows of the task the user picks;
# "Apply patch" then needs nothing typed.
cp "$patch" "$work/патч 補丁.kvt"
cp "$modified" "$work/изменён αλλαγή.bin"
cd "$work"
start_program "патч 補丁.kvt" "изменён αλλαγή.bin" "" "復元 восстановлен.bin"
click 385 40 # "Apply patch to a new file"
find_task_window "KVT : Apply patch to a new file" 535 230
click 135 210 # "Apply patch"
wait_for 30 same "$work/復元 восстановлен.bin" "$original" || fail "the files of the command line were not patched"
press_ok_and_expect_exit "KVT : Apply patch"

# Files dragged from another X client onto the fields of "Create a new patch" each fill the
# field they fall on with their full name: the modified file first (dropped alone beside the
# fields it would fill the original's row), then the original; the patch's name is typed.
# drag_to X Y FILE...: drags the files onto (X, Y) of the current window's client area.
drag_to() {
  bash "$drag_files" "$drag_source" $((X + $1)) $((Y + $2)) "${@:3}" ||
    fail "the drop on $1, $2 was not taken"
}
dropped_original="$work/исходный 原本 #1%.bin"
dropped_modified="$work/изменённый 変更 αλλαγή.bin"
cp "$original" "$dropped_original"
cp "$modified" "$dropped_modified"
start_program
click 130 75 # "Create a new patch"
find_task_window "KVT : Create a new patch" 535 205
drag_to 200 150 "$dropped_modified"
drag_to 200 95 "$dropped_original"
type_at 200 40 "$work/dropped.kvt"
shot create-window-dropped
click 135 185 # "Create patch"
wait_for 30 test -s "$work/dropped.kvt" || fail "no patch written from the dropped files"
press_ok_and_expect_exit "KVT : Create patch"
same "$work/dropped.kvt" "$work/expected.kvt" || fail "the patch of the dropped files differs from kvt's"

# Quitting from a task window.
start_program
click 130 40
find_task_window "KVT : Apply patch to an existing file" 535 150
click 400 130 # "Quit program"
wait_for 10 exited || fail "'Quit program' did not end the program"
wait "$program" || fail "exit code $? after 'Quit program'"
program=""
echo "native black-box runs passed; screenshots in $out"
