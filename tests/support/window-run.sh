# Sourced by the scripts that drive a program's windows with xdotool
# (tests/app/scenario.sh through its drivers, tests/package/setup_test.sh):
# the run's work folder, its end, and waiting for windows. Needs $out, the folder of the
# screenshots, which it empties; the caller sets $program to the running
# program's process.
mkdir -p "$out"
rm -f "$out"/*.png
work="$(mktemp -d)"
program=""

cleanup() {
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then kill "$program" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# fail MESSAGE: ends the run, leaving a picture of the whole screen.
fail() {
  echo "FAIL: $*" >&2
  import -window root "$out/failure.png" 2>/dev/null || true
  exit 1
}

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds.
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# The shown window titled $1; only one of process $owner_pid when that is set, so that a window
# that something else on the display shows meanwhile is never taken for the program's.
visible_window() {
  if [ -n "${owner_pid:-}" ]; then
    xdotool search --all --onlyvisible --pid "$owner_pid" --name "^$1\$" 2>/dev/null | head -1
  else
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1
  fi
}
has_window() { [ -n "$(visible_window "$1")" ]; }

# window_placed TITLE: the shown window TITLE becomes the current one: its id in $wid, its title
# in $window_title, its place and size in $X, $Y, $WIDTH, $HEIGHT. False while there is none,
# and when the one found closed before its geometry was read (a window of that title going as
# another comes), so that the caller's wait searches again.
window_placed() {
  local found geometry
  found="$(visible_window "$1")"
  [ -n "$found" ] && geometry="$(xdotool getwindowgeometry --shell "$found" 2>/dev/null)" || return 1
  eval "$geometry"
  wid="$found" window_title="$1"
}

# window_gone WHAT: ends the run when the current window went before WHAT reached it, naming
# the window, where xdotool alone would end it on an X error with no line of the run's own.
window_gone() {
  fail "the window '${window_title:-}' ($wid) went before $1"
}

# drawn: waits until two pictures in a row of the current window ($wid) are
# alike, the program having drawn what it was sent; the last is kept in
# $work/shot.png.
drawn() {
  import -window "$wid" "$work/shot.png" || fail "picture of the window"
  for _ in $(seq 1 50); do
    import -window "$wid" "$work/again.png" || fail "picture of the window"
    cmp -s "$work/shot.png" "$work/again.png" && return
    mv "$work/again.png" "$work/shot.png"
  done
}

# shot NAME: a screenshot of the current window once it is drawn; it records,
# it does not check.
shot() {
  drawn
  mv "$work/shot.png" "$out/$1.png"
}

exited() { ! kill -0 "$program" 2>/dev/null; }
same() { cmp -s "$1" "$2"; }
