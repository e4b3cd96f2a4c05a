# Sourced: starts a private virtual display (Xvfb), 1280x1024 in 24-bit
# colour, on a display number that Xvfb picks free itself, and stops it again
# by its id. Used by the Wine session (scripts/wine-session.sh) and by each
# native GUI test's desktop (tests/support/x-session.sh).
#   virtual_display_start   sets DISPLAY and KVT_XVFB_PID; fails if it does not start
#   virtual_display_stop

virtual_display_start() {
  local number_file i
  number_file="$(mktemp)"
  # Xvfb writes the number down once it listens.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
  KVT_XVFB_PID=$!
  for i in $(seq 1 200); do
    [ -s "$number_file" ] && break
    kill -0 "$KVT_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$number_file" ]; then
    rm -f "$number_file"
    echo "virtual display: Xvfb did not start" >&2
    virtual_display_stop
    return 1
  fi
  export DISPLAY=":$(tr -d '\n' <"$number_file")"
  rm -f "$number_file"
}

virtual_display_stop() {
  if [ -n "${KVT_XVFB_PID:-}" ]; then
    kill "$KVT_XVFB_PID" 2>/dev/null
    wait "$KVT_XVFB_PID" 2>/dev/null
    KVT_XVFB_PID=""
  fi
  return 0
}
