# The program's black-box run, the same for the Windows program under Wine and the native one:
# sourced by a driver (blackbox.sh, native_blackbox.sh) that supplies how to reach the program's
# windows, and run as a user would with xdotool: picks a task, types the names (or starts the
# program with them on its command line, as "Open with" does), starts it, answers the question
# before a file is replaced, waits for the files, presses "Ok" and expects exit code 0. Each
# output is compared with what kvt writes for the same files. Saves a screenshot of each window
# it meets into $out.
#
# Every step waits until the program has taken it before the next: a typed name until the row
# reads it back, a click on a check box until the box reads checked, a button until its window
# reacts. On a loaded machine a key or a click may reach a window before it can take it.
#
# The driver supplies, before it sources this file:
#   launch [FILE...]      starts the program with the files on its command line, sets $program
#   find_window TITLE WIDTH HEIGHT [task]
#                         waits for the program's window TITLE with a client area of that size,
#                         drawn, and makes it the current one ($wid, $window_title: through
#                         window_placed of tests/support/window-run.sh); a task window keeps room
#                         for its note below ($note_room pixels); $dx, $dy: where the client area
#                         lies in the X window
#   click X Y, point X Y  a left click, the pointer, at (X, Y) of the current client area; on a
#                         window that has gone they end the run through window_gone
#   read_rows, read_checks, read_log
#                         the current window's edit boxes' texts, its check boxes' states
#                         ("checked" or "unchecked"), top to bottom, one a line; the status
#                         window's log, a line of the log a line
#   host_path PATH        PATH as the program names it
#   kvt ARGUMENT...       runs the kvt of the same build, its output dropped
#   kvt_lines ARGUMENT... the same, its output printed, a line of it a line
#   typed_name            a file name that xdotool can type into the program
#   mode                  "smoke" for create, apply and the command line's apply only
#   drags, closes_menu    "yes" when the driver can drag files onto a window from another X
#                         client (drag_to X Y FILE...), or close the menu from the keyboard
#   chooses_folders       "yes" when the driver can choose the folder a row's Browse shows
#                         first (choose_folder X Y ROW FOLDER)

# start_program [FILE...]: starts the program and waits for its menu. From then on windows are
# looked up among those of the menu's process only ($owner_pid: under Wine not always the
# process started, which may start the program as another).
start_program() {
  local before
  before="$(xdotool search --name '^Veltro-Menu $' 2>/dev/null || true)"
  owner_pid=""
  launch "$@"
  wait_for 60 new_menu "$before" || fail "no window 'Veltro-Menu '"
  find_window "Veltro-Menu " 515 95
}

# new_menu BEFORE: a shown menu that is not among the windows BEFORE gives its process.
new_menu() {
  local menu
  for menu in $(xdotool search --onlyvisible --name '^Veltro-Menu $' 2>/dev/null); do
    grep -qx "$menu" <<<"$1" && continue
    owner_pid="$(xdotool getwindowpid "$menu" 2>/dev/null)" && [ -n "$owner_pid" ] && return 0
  done
  owner_pid=""
  return 1
}

# press X Y SECONDS CONDITION...: clicks (X, Y) of the current window until CONDITION holds,
# waiting SECONDS between clicks: a click that went before the window could take it is
# repeated, while one that was taken is given the time to show.
press() {
  local x="$1" y="$2" seconds="$3" attempt
  shift 3
  for attempt in 1 2 3; do
    click "$x" "$y"
    wait_for "$seconds" "$@" && return
  done
  return 1
}

# pick_task X Y TITLE WIDTH HEIGHT: the menu's button at (X, Y) opens the task window TITLE.
pick_task() {
  press "$1" "$2" 20 has_window "$3" || fail "the menu did not open '$3'"
  find_window "$3" "$4" "$5" task
}

# row_reads INDEX TEXT: row INDEX (from 0, top to bottom) of the current window reads TEXT.
row_reads() { [ "$(read_rows 2>/dev/null | sed -n "$(($1 + 1))p")" = "$2" ]; }

# rows_hold NAME...: the rows of the current window hold the names, top to bottom.
rows_hold() {
  local got want
  got="$(read_rows | sed 's/.*/[&]/')" || fail "cannot read the rows of '$window_title'"
  want="$(printf '[%s]\n' "$@")"
  [ "$got" = "$want" ] || fail "rows: expected [$want], got [$got]"
}

# type_at X Y TEXT: clicks into the edit box at (X, Y), empties it and types TEXT, until the row
# reads TEXT back. xdotool types a letter outside the keyboard map through a key that it maps to
# that letter until the next one; the program must read each such key before the key is mapped
# anew, so those letters go slowly, and more slowly at each attempt: on a loaded machine the
# program may take longer than the pause to read a key.
type_at() {
  local delays="12 50 200 500" row=$((($2 - 40) / 55)) delay
  if [ "$(printf %s "$3" | LC_ALL=C tr -d '\000-\177' | wc -c)" -gt 0 ]; then delays="100 300 700 1500"; fi
  for delay in $delays; do
    click "$1" "$2"
    sleep 0.1
    xdotool key End shift+Home BackSpace
    xdotool type --delay "$delay" -- "$3"
    wait_for 10 row_reads "$row" "$3" && return
  done
  fail "the row at ($1, $2) does not read back what was typed: $(read_rows 2>&1 | sed -n "$((row + 1))p")"
}

# check_at X Y: clicks the check box at (X, Y) until the window's only check box reads checked.
checked() { [ "$(read_checks 2>/dev/null)" = checked ]; }
check_at() { press "$1" "$2" 5 checked || fail "the check box at ($1, $2) is not checked"; }

# The question over the task window $wid: the program's other shown window of title $1; its id
# goes to $question.
question_shown() {
  question="$(xdotool search --all --onlyvisible --pid "$owner_pid" --name "^$1\$" 2>/dev/null |
    grep -vx "$wid" | head -1)"
  [ -n "$question" ]
}
status_or_question() { has_window "$1" || question_shown "$2"; }

# start_task X Y STATUS: presses the task's start button at (X, Y) until the status window
# STATUS or a question over the task window comes.
start_task() {
  local task="$window_title"
  press "$1" "$2" 20 status_or_question "$3" "$task" || fail "'$task' did not start"
}

# The pointer on the question, looked up afresh: a window of the same title that went while
# the question came up (the search lists it an instant longer) cannot take the pointer.
pointer_on_question() {
  question_shown "$1" && xdotool mousemove --window "$question" 5 5 2>/dev/null
}
question_gone() {
  ! xdotool search --all --onlyvisible --pid "$owner_pid" --name "^$1\$" 2>/dev/null |
    grep -qx "$question"
}

# answer TITLE KEY: with the pointer over the question of title TITLE, KEY; then waits for the
# question to go.
answer() {
  wait_for 20 pointer_on_question "$1" || fail "the pointer never reached the question"
  sleep 0.1
  xdotool key "$2"
  wait_for 20 question_gone "$1" || fail "the question stayed after $2"
}

# ends KEY_OR_CLICK...: repeats the action until the program ends (it waits for "Ok", which
# stays disabled while the operation runs), then expects exit code 0. A program that is ending
# may have closed its window before it exits (a sanitizer's leak check at exit takes seconds):
# a repetition that finds the window gone is no fault, the exit decides.
ends() {
  for _ in $(seq 1 60); do
    (window_gone() { return 1; } && "$@") 2>/dev/null || true
    if wait_for 1 exited; then break; fi
  done
  exited || fail "'$*' did not end the program"
  local code=0
  wait "$program" || code=$?
  program="" owner_pid=""
  [ "$code" -eq 0 ] || fail "exit code $code after '$*'"
}

# Presses "Ok" of the status window titled $1 until the program ends.
press_ok_and_expect_exit() {
  find_window "$1" 610 345
  ends click 300 325
}

# The pixels of the current task window's room for its note, below its client area of size
# $1 x $2, as a checksum.
note_strip() {
  import -window "$wid" "$work/strip.png" || fail "picture of the window"
  convert "$work/strip.png" -crop "$1x$note_room+$dx+$((dy + $2))" +repage rgb:- | md5sum
}

# Whether the current window is still at $1 (its "X Y WIDTH HEIGHT" found before).
in_place() {
  local geometry
  geometry="$(xdotool getwindowgeometry --shell "$wid")" || window_gone "its place was read"
  eval "$geometry"
  [ "$X $Y $WIDTH $HEIGHT" = "$1" ]
}

export LC_ALL=C.UTF-8
original="$work/original.bin"
modified="$work/modified.bin"
other="$work/other.bin"
head -c 200000 /dev/urandom >"$original"
cp "$original" "$modified"
printf 'changed' | dd of="$modified" bs=1 seek=5000 conv=notrunc status=none
printf 'more' >>"$modified"
cp "$original" "$other"
printf 'other' | dd of="$other" bs=1 seek=100 conv=notrunc status=none
kvt create "$(host_path "$work/expected.kvt")" "$(host_path "$original")" "$(host_path "$modified")"

# Create: menu, task window (started without names), status window.
patch="$work/$typed_name.kvt"
start_program
shot menu
pick_task 130 75 "KVT : Create a new patch" 535 205
rows_hold "" "" ""
type_at 200 40 "$(host_path "$patch")"
type_at 200 95 "$(host_path "$original")"
type_at 200 150 "$(host_path "$modified")"
shot create-window
start_task 135 185 "KVT : Create patch"
wait_for 60 same "$patch" "$work/expected.kvt" || fail "no patch as kvt's under the typed name"
find_window "KVT : Create patch" 610 345
shot status-create
press_ok_and_expect_exit "KVT : Create patch"

# apply_new SOURCE TARGET [bypass]: the task window of "Apply patch to a new file", filled.
apply_new() {
  start_program
  pick_task 385 40 "KVT : Apply patch to a new file" 535 230
  type_at 200 40 "$(host_path "$patch")"
  type_at 200 95 "$(host_path "$1")"
  type_at 200 150 "$(host_path "$2")"
  if [ "${3:-}" = bypass ]; then check_at 100 180; fi
}

# Apply to a new file: the patch turns the modified file back into the original.
apply_new "$modified" "$work/restored.bin"
shot apply-new-window
start_task 135 210 "KVT : Apply patch"
wait_for 60 same "$work/restored.bin" "$original" || fail "the restored file differs"
find_window "KVT : Apply patch" 610 345
shot status-apply
press_ok_and_expect_exit "KVT : Apply patch"

# Open with: the names of patch, source and target on the command line, in several scripts and
# relative to the folder the program starts in, an empty one among them, fill the rows of the
# task the user picks; "Apply patch" then needs nothing typed.
cp "$patch" "$work/патч 補丁.kvt"
cp "$modified" "$work/изменён αλλαγή.bin"
cd "$work"
start_program "патч 補丁.kvt" "изменён αλλαγή.bin" "" "復元 восстановлен.bin"
pick_task 385 40 "KVT : Apply patch to a new file" 535 230
rows_hold "$(host_path "$work/патч 補丁.kvt")" "$(host_path "$work/изменён αλλαγή.bin")" \
  "$(host_path "$work/復元 восстановлен.bin")"
shot open-with-apply-new-window
start_task 135 210 "KVT : Apply patch"
wait_for 60 same "$work/復元 восстановлен.bin" "$original" || fail "the files of the command line were not patched"
press_ok_and_expect_exit "KVT : Apply patch"

if [ "${mode:-full}" = smoke ]; then
  echo "black-box smoke runs passed; screenshots in $out"
  exit 0
fi

# Folders: a patch set made from two small folders in the create window (the old folder chosen
# through Browse where the driver can, the program started in it, the new one dropped where the
# driver can drop, else typed), then applied in place to a copy
# of the old folder, which then holds what the new one holds. Each status window logs every
# line kvt prints for the same operation on the same names (a line for each file that changes,
# the verdict), and names each file that changes.
old_folder="$work/old folder" new_folder="$work/new folder" set="$work/folders.kvt"
mkdir -p "$old_folder/sub" "$new_folder/sub" "$new_folder/empty"
printf 'the same in both' >"$old_folder/kept.txt"
cp "$old_folder/kept.txt" "$new_folder/kept.txt"
head -c 30000 /dev/urandom >"$old_folder/sub/changed.bin"
cp "$old_folder/sub/changed.bin" "$new_folder/sub/changed.bin"
printf 'changed' | dd of="$new_folder/sub/changed.bin" bs=1 seek=700 conv=notrunc status=none
printf 'only in the old folder' >"$old_folder/removed.txt"
printf 'only in the new folder' >"$new_folder/sub/added.txt"
changed_files="changed.bin removed.txt added.txt"

# log_holds KVT_LINES: the current window's log holds each of KVT_LINES, kvt's lines for the
# same operation, and names each file that changes.
log_holds() {
  local log line name
  log="$(read_log 2>/dev/null)" || return 1
  while IFS= read -r line; do grep -qxF -- "$line" <<<"$log" || return 1; done <<<"$1"
  for name in $changed_files; do grep -qF -- "$name" <<<"$log" || return 1; done
}
# log_as_kvt STATUS KVT_LINES: the status window STATUS comes to log as log_holds says.
log_as_kvt() {
  find_window "$1" 610 345
  wait_for 60 log_holds "$2" ||
    fail "the log of '$1' lacks a line of kvt's or a changed file: [$(read_log)], kvt: [$2]"
}

kvt_create_lines="$(kvt_lines create "$(host_path "$set")" "$(host_path "$old_folder")" \
  "$(host_path "$new_folder")")" || fail "kvt could not make the patch set: $kvt_create_lines"
mv "$set" "$work/expected-folders.kvt"
if [ "${chooses_folders:-}" = yes ]; then
  cd "$old_folder"
  start_program
  cd "$work"
else
  start_program
fi
pick_task 130 75 "KVT : Create a new patch" 535 205
type_at 200 40 "$(host_path "$set")"
if [ "${chooses_folders:-}" = yes ]; then
  choose_folder 470 95 1 "$old_folder"
else
  type_at 200 95 "$(host_path "$old_folder")"
fi
if [ "${drags:-}" = yes ]; then
  drag_to 200 150 "$new_folder"
  rows_hold "$(host_path "$set")" "$(host_path "$old_folder")" "$(host_path "$new_folder")"
else
  type_at 200 150 "$(host_path "$new_folder")"
fi
shot create-window-folders
start_task 135 185 "KVT : Create patch"
log_as_kvt "KVT : Create patch" "$kvt_create_lines"
same "$set" "$work/expected-folders.kvt" || fail "the patch set differs from kvt's for the folders"
shot status-create-folders
press_ok_and_expect_exit "KVT : Create patch"

copy="$work/copy of the old folder"
cp -r "$old_folder" "$copy"
kvt_apply_lines="$(kvt_lines apply-in-place "$(host_path "$set")" "$(host_path "$copy")")" ||
  fail "kvt could not apply the patch set: $kvt_apply_lines"
rm -rf "$copy"
cp -r "$old_folder" "$copy"
start_program
pick_task 130 40 "KVT : Apply patch to an existing file" 535 150
type_at 200 40 "$(host_path "$set")"
type_at 200 95 "$(host_path "$copy")"
start_task 135 130 "KVT : Apply patch"
log_as_kvt "KVT : Apply patch" "$kvt_apply_lines"
shot status-apply-folders
press_ok_and_expect_exit "KVT : Apply patch"
diff -r "$copy" "$new_folder" || fail "the folder patched in place differs from the new folder"

# Create again under the name of a file that exists: Return answers No, and the file and the
# window stay; Alt+Y answers Yes, and the patch replaces the file.
printf 'the user'"'"'s own file' >"$patch"
start_program
pick_task 130 75 "KVT : Create a new patch" 535 205
type_at 200 40 "$(host_path "$patch")"
type_at 200 95 "$(host_path "$original")"
type_at 200 150 "$(host_path "$modified")"
start_task 135 185 "KVT : Create patch"
question_shown "KVT : Create a new patch" || fail "no question before replacing the patch"
task_wid="$wid" wid="$question"
shot question
wid="$task_wid"
answer "KVT : Create a new patch" Return
[ "$(cat "$patch")" = "the user's own file" ] || fail "the file was replaced after No"
has_window "KVT : Create a new patch" || fail "the task window went after No"
! has_window "KVT : Create patch" || fail "the status window came after No"
start_task 135 185 "KVT : Create patch"
question_shown "KVT : Create a new patch" || fail "no question the second time"
answer "KVT : Create a new patch" alt+y
wait_for 60 same "$patch" "$work/expected.kvt" || fail "the patch did not replace the file after Yes"
press_ok_and_expect_exit "KVT : Create patch"

# An input the patch was not made for: nothing is written, unless checksums are bypassed.
apply_new "$other" "$work/refused.bin"
start_task 135 210 "KVT : Apply patch"
press_ok_and_expect_exit "KVT : Apply patch"
[ ! -e "$work/refused.bin" ] || fail "an output was written for the wrong input"
kvt apply --bypass "$(host_path "$work/expected.kvt")" "$(host_path "$other")" \
  "$(host_path "$work/expected-forced.bin")" || true
[ -s "$work/expected-forced.bin" ] || fail "kvt wrote nothing with --bypass"
apply_new "$other" "$work/forced.bin" bypass
start_task 135 210 "KVT : Apply patch"
wait_for 60 same "$work/forced.bin" "$work/expected-forced.bin" || fail "bypass wrote another output than kvt"
press_ok_and_expect_exit "KVT : Apply patch"

# Open with, creating: the first two names that are no patch are the original and the modified
# file, wherever the patch's name stands.
start_program "$(host_path "$work/new.KVT")" "$(host_path "$original")" "$(host_path "$modified")"
pick_task 130 75 "KVT : Create a new patch" 535 205
rows_hold "$(host_path "$work/new.KVT")" "$(host_path "$original")" "$(host_path "$modified")"
start_task 135 185 "KVT : Create patch"
wait_for 60 same "$work/new.KVT" "$work/expected.kvt" || fail "no patch as kvt's for the files of the command line"
press_ok_and_expect_exit "KVT : Create patch"

# Open with, in place: the target before the patch.
cp "$original" "$work/in place.bin"
start_program "in place.bin" "$(basename "$patch")"
pick_task 130 40 "KVT : Apply patch to an existing file" 535 150
rows_hold "$(host_path "$patch")" "$(host_path "$work/in place.bin")"
start_task 135 130 "KVT : Apply patch"
wait_for 60 same "$work/in place.bin" "$modified" || fail "the command line's target was not patched in place"
press_ok_and_expect_exit "KVT : Apply patch"

# Apply in place, typed: the copy of the original becomes the modified file.
target="$work/target.bin"
cp "$original" "$target"
start_program
pick_task 130 40 "KVT : Apply patch to an existing file" 535 150
type_at 200 40 "$(host_path "$patch")"
type_at 200 95 "$(host_path "$target")"
shot apply-existing-window
start_task 135 130 "KVT : Apply patch"
wait_for 60 same "$target" "$modified" || fail "the target was not patched in place"
press_ok_and_expect_exit "KVT : Apply patch"
[ ! -e "$target.ktm" ] || fail "temporary file left behind"

# The keyboard alone: Return in an empty row shows the note in the room kept for it, the window
# staying where it is at its size; the note goes once every row is named; keypad Enter in a row
# then starts the task, and Return ends the program once "Ok" has the keyboard.
cp "$original" "$target"
start_program
pick_task 130 40 "KVT : Apply patch to an existing file" 535 150
place="$X $Y $WIDTH $HEIGHT"
no_note="$(note_strip 535 150)"
note_shown() { [ "$(note_strip 535 150)" != "$no_note" ]; }
note_gone() { [ "$(note_strip 535 150)" = "$no_note" ]; }
click 200 95
xdotool key Return
wait_for 30 note_shown || fail "Return in an empty row showed no note"
in_place "$place" || fail "the note moved or sized the window: $X $Y $WIDTH $HEIGHT, not $place"
shot note
type_at 200 40 "$(host_path "$patch")"
note_shown || fail "the note went while a row was still empty"
type_at 200 95 "$(host_path "$target")"
wait_for 30 note_gone || fail "the note stayed once every row was named"
in_place "$place" || fail "the note's going moved or sized the window"
xdotool key KP_Enter
wait_for 60 same "$target" "$modified" || fail "keypad Enter in a row did not start the task"
find_window "KVT : Apply patch" 610 345
point 300 150 # over the log: the key goes to the window's focus
ends xdotool key Return

# Files dragged from another X client onto the fields of "Create a new patch" each fill the
# field they fall on with their full name: the modified file first (dropped alone beside the
# fields it would fill the original's row), then the original; the patch's name is typed.
if [ "${drags:-}" = yes ]; then
  dropped_original="$work/исходный 原本 #1%.bin"
  dropped_modified="$work/изменённый 変更 αλλαγή.bin"
  cp "$original" "$dropped_original"
  cp "$modified" "$dropped_modified"
  start_program
  pick_task 130 75 "KVT : Create a new patch" 535 205
  drag_to 200 150 "$dropped_modified"
  drag_to 200 95 "$dropped_original"
  rows_hold "" "$(host_path "$dropped_original")" "$(host_path "$dropped_modified")"
  type_at 200 40 "$(host_path "$work/dropped.kvt")"
  shot create-window-dropped
  start_task 135 185 "KVT : Create patch"
  wait_for 60 same "$work/dropped.kvt" "$work/expected.kvt" || fail "no patch as kvt's from the dropped files"
  press_ok_and_expect_exit "KVT : Create patch"
fi

# Quitting: "Quit program" in a task window, and closing the menu from the keyboard.
start_program
pick_task 130 40 "KVT : Apply patch to an existing file" 535 150
ends click 400 130 # "Quit program"
if [ "${closes_menu:-}" = yes ]; then
  start_program
  click 100 15 # on the prompt: the window takes the keyboard, nothing else happens
  ends xdotool key alt+F4
fi
xdotool mousemove 0 0
echo "black-box runs passed; screenshots in $out"
