#!/usr/bin/env bash
# Runs a command as on a desktop of its own: a private virtual display (Xvfb) and a private
# session bus, with the settings, data and cache folders in a temporary folder. Both are
# stopped by their ids when the command ends, and its exit status is passed on. The native
# GUI tests run each in one, so that they may run beside each other.
#   x-session.sh [--accessibility] COMMAND [ARGUMENT...]
# --accessibility starts the accessibility bus too, as a desktop does, so that a screen reader
# (AT-SPI) in another process sees the program's windows; without it GTK does not look for one.
set -uo pipefail
accessibility=0
if [ "${1:-}" = --accessibility ]; then
  accessibility=1
  shift
fi

. "$(dirname "$0")/../../scripts/virtual-display.sh"
home="$(mktemp -d)"
bus="" launcher=""
stop() {
  [ -n "$launcher" ] && kill "$launcher" 2>/dev/null && wait "$launcher" 2>/dev/null
  [ -n "$bus" ] && kill "$bus" 2>/dev/null
  virtual_display_stop
  rm -rf "$home"
}
trap stop EXIT
virtual_display_start || exit 1

# The desktop's libraries keep caches for the whole process: not leaks of the program's.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" GSETTINGS_BACKEND=memory GIO_USE_VFS=local
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
eval "$(dbus-launch --sh-syntax)"
bus="$DBUS_SESSION_BUS_PID"
if [ "$accessibility" = 1 ]; then
  /usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 &
  launcher=$!
else
  export NO_AT_BRIDGE=1
fi

# The command runs beside this shell, so that a stop request (a test's time running out) ends
# it and then this session at once.
"$@" &
command=$!
trap 'kill "$command" 2>/dev/null; exit 143' TERM INT HUP
wait "$command"
status=$?
exit "$status"
