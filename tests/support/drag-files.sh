#!/usr/bin/env bash
# Drags files (or a text) from another X client to a point of the screen as a user does with the
# mouse: starts SOURCE (tests/support/drag_source.cpp) with the arguments after X and Y, presses
# the left button on its window, moves in steps to (X, Y) and lets go there. Ends when the
# source does, with its status: 0 when the drop was taken. Needs the display of the caller's
# session (tests/support/x-session.sh).
#   drag-files.sh SOURCE X Y FILE...
#   drag-files.sh SOURCE X Y --text TEXT
set -euo pipefail
source="$1" x="$2" y="$3"
shift 3
"$source" "$@" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wid="$(timeout 10 xdotool search --sync --onlyvisible --name '^drag source$' | head -1)"
eval "$(xdotool getwindowgeometry --shell "$wid")"
from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))

# The source starts the drag once the pointer has moved a few pixels with the button down; the
# target answers each position before the next, so the steps leave it time. The pointer then
# goes back over the source, so that it leaves no control under it highlighted.
moves=()
for step in 1 2 3 4 5 6 7; do
  moves+=(mousemove $((from_x + (x - from_x) * step / 8)) $((from_y + (y - from_y) * step / 8)) sleep 0.05)
done
# The source tells the target a new position only once the target has answered the one
# before; a move that comes while it waits is not told, and the drop lands where the target
# last heard the pointer was. So the last step waits for the answers to the steps before it,
# and the button is let go once the last step is answered (on a loaded machine a drop can
# still land on the way: the tests make such a drag again).
moves+=(sleep 0.5 mousemove "$x" "$y" sleep 0.5)
xdotool mousemove "$from_x" "$from_y" sleep 0.1 mousedown 1 sleep 0.1 \
  mousemove $((from_x - 10)) $((from_y - 10)) sleep 0.1 "${moves[@]}" mouseup 1 \
  sleep 0.2 mousemove "$from_x" "$from_y"
# A drag that never ends (no drag began) is stopped.
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null || true
trap - EXIT
status=0
wait "$pid" || status=$?
exit "$status"
