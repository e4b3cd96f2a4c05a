# Sourced after window-run.sh by the scripts that drive the Windows program
# under Wine (tests/app/blackbox.sh, tests/package/setup_test.sh): finding
# its windows, clicking into them and reading their rows from outside. Needs
# $row_reader, the reader of a window's edit boxes (row_reader.cpp).

# The Windows form of a path of this machine.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Waits for the window titled $1, drawn, then sets wid, window_title and the
# offset of its client area inside the X window (zero when no frame is drawn),
# and note_room, the room below the client area of $2 x $3 inside the frame.
# A task window ($4 = task) keeps room for its note below its client area: its
# frame is that of the windows found before it (the menu comes first), and the
# room is what its height has beyond frame and client area.
find_window() {
  wait_for 60 window_placed "$1" || fail "no window '$1'"
  dx=$(((WIDTH - $2) / 2))
  if [ "${4:-}" = task ]; then
    dy=$frame_top
    [ $((HEIGHT - $3 - dy - dx)) -gt 0 ] || fail "'$1' keeps no room for its note"
  else
    dy=$((HEIGHT - $3 - dx))
    frame_top=$dy
  fi
  note_room=$((HEIGHT - $3 - dy - dx))
  # A slow program shows its window before it has drawn its controls.
  drawn
}

# click X Y: a left click at (X, Y) of the current window's client area.
click() {
  xdotool mousemove --window "$wid" $((dx + $1)) $((dy + $2)) click 1 ||
    window_gone "the click at ($1, $2)"
}

# rows_are TITLE NAME...: the rows of the window titled TITLE hold the names,
# top to bottom.
rows_are() {
  local title="$1" got want
  shift
  got="$(wine "$row_reader" "$title" | tr -d '\r' | sed 's/.*/[&]/')" ||
    fail "cannot read the rows of '$title'"
  want="$(printf '[%s]\n' "$@")"
  [ "$got" = "$want" ] || fail "rows of '$title': expected [$want], got [$got]"
}
