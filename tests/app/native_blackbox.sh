#!/usr/bin/env bash
# Runs the black-box scenario (scenario.sh) on the native program, on the display of the test's
# own session (tests/support/x-session.sh): the rows and check boxes read back through the
# accessibility interface, as a screen reader reads them (tests/support/read-rows.py), and files
# dragged onto the fields from another X client (DRAG_SOURCE, tests/support/drag_source.cpp).
#   native_blackbox.sh PROGRAM KVT OUT DRAG_SOURCE
set -euo pipefail
export LC_ALL=C.UTF-8
program_file="$1"
kvt_file="$2"
out="$3"
drag_source="$4"
support="$(cd "$(dirname "$0")/../support" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run it through tests/support/x-session.sh" >&2; exit 1; }
. "$support/window-run.sh"

launch() {
  "$program_file" "$@" 2>"$work/stderr" &
  program=$!
}

# The display has no window manager: a window is its client area, with nothing around it, but
# for the room that a task window keeps below for its note, the same in every task window.
dx=0 dy=0 note_room=""
find_window() {
  wait_for 60 window_placed "$1" || fail "no window '$1'"
  local height=$3
  if [ "${4:-}" = task ]; then
    [ -n "$note_room" ] || note_room=$((HEIGHT - $3))
    [ "$note_room" -gt 0 ] || fail "'$1' keeps no room for its note"
    height=$(($3 + note_room))
  fi
  [ "$WIDTH" -eq "$2" ] && [ "$HEIGHT" -eq "$height" ] || fail "'$1' is $WIDTH x $HEIGHT, not $2 x $height"
  # A slow program shows its window before it has laid out its controls.
  drawn
}

point() { xdotool mousemove --window "$wid" "$1" "$2" || window_gone "the pointer at ($1, $2)"; }
click() {
  xdotool mousemove --window "$wid" "$1" "$2" click 1 || window_gone "the click at ($1, $2)"
}

read_rows() { /usr/bin/python3 "$support/read-rows.py" "$program" "$window_title"; }
read_checks() { /usr/bin/python3 "$support/read-rows.py" --checks "$program" "$window_title"; }
read_log() { /usr/bin/python3 "$support/read-rows.py" --log "$program" "$window_title"; }
host_path() { printf %s "$1"; }
kvt() { "$kvt_file" "$@" >/dev/null; }
kvt_lines() { "$kvt_file" "$@"; }
# In lower case, which the keyboard map types whole.
typed_name="патч_補丁_αλλαγή"

drags=yes
# drag_to X Y FILE...: drags the files onto (X, Y) of the current window's client area.
drag_to() {
  local geometry
  geometry="$(xdotool getwindowgeometry --shell "$wid")" || window_gone "the drop on $1, $2"
  eval "$geometry"
  # A drop that a loaded machine lost on the way is made again.
  local attempt
  for attempt in 1 2 3; do
    bash "$support/drag-files.sh" "$drag_source" $((X + $1)) $((Y + $2)) "${@:3}" && return
  done
  fail "the drop on $1, $2 was not taken"
}

# choose_folder X Y ROW FOLDER: presses the "Browse ..." button at (X, Y) of the current task
# window, then "Choose this folder" in the chooser that comes (through AT-SPI, as a screen
# reader's user would), until row ROW reads FOLDER: the folder the chooser shows first, the one
# the program started in. A press before the chooser knows its folder chooses nothing.
chooses_folders=yes
folder_chosen() {
  row_reads "$1" "$2" && return
  /usr/bin/python3 "$here/press_button.py" "$program" Open "Choose this folder" 2>/dev/null
  return 1
}
choose_folder() {
  click "$1" "$2"
  wait_for 30 folder_chosen "$3" "$4" || fail "Browse at ($1, $2) did not fill row $3 with '$4'"
}

. "$here/scenario.sh"
