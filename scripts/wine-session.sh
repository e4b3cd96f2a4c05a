# Sourced by scripts/test, scripts/run and scripts/gallery-screenshot: a private
# virtual display, a private Wine prefix inside build/, one persistent
# wineserver and one session keeper for the whole run. Only the processes
# started here are stopped, by their id.
#
# The session keeper (tests/support/session_keeper.cpp, built as
# session_keeper.exe in the Windows builds) holds one hidden window for the
# whole session: Wine's desktop process then stays up, and a GUI test does not
# wait for it to wind down. Build a Windows build before the session starts;
# without a keeper the session still works, only slower.

. "$(dirname "${BASH_SOURCE[0]}")/virtual-display.sh"

wine_session_start() {
  local root="$1"
  export WINEPREFIX="${KVT_WINEPREFIX:-$root/build/wineprefix}"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export WINEARCH=win64
  unset WINELOADER WINESERVER

  if [ -z "${KVT_DISPLAY:-}" ]; then
    virtual_display_start || return 1
  else
    export DISPLAY="$KVT_DISPLAY"
  fi

  mkdir -p "$WINEPREFIX"
  wine_session_link_fonts
  wineserver -f -p >/dev/null 2>&1 &
  KVT_WINESERVER_PID=$!
  if [ ! -e "$WINEPREFIX/system.reg" ]; then
    wineboot --init >/dev/null 2>&1 || true
  fi
  # Starts the prefix's background services now, detached from any pipe: a
  # test started first would otherwise hand them its output, and whoever reads
  # that output (ctest) would wait for them to end.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  if [ -n "${KVT_XVFB_PID:-}" ] && ! grep -q '"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    # Wine draws the window frames itself: the virtual display has no window
    # manager, and hiding a window left to one waits 2 s for an answer that
    # never comes.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  fi
  wine_session_start_keeper "$root"
}

# Wine's own fonts (Debian's fonts-wine) draw the symbols of the caption
# buttons (Marlett) and the dialog font (Tahoma). This Wine reads fonts from
# the prefix's Fonts folder and from the system's, not from its own folder, so
# they are linked into the prefix; without them the caption buttons read
# "0 1 r".
wine_session_link_fonts() {
  local fonts=/usr/share/wine/fonts prefix_fonts="$WINEPREFIX/drive_c/windows/Fonts" font
  [ -d "$fonts" ] || return 0
  mkdir -p "$prefix_fonts"
  for font in "$fonts"/*; do
    [ -e "$prefix_fonts/${font##*/}" ] || ln -sf "$font" "$prefix_fonts/${font##*/}"
  done
}

# Starts the session keeper of the 32-bit build (or of the 64-bit one) with a
# pipe for its standard input that only this shell holds: closing it ends the
# keeper, and so does this shell's end.
wine_session_start_keeper() {
  local broot="${KVT_BUILD_ROOT:-build}" keeper="" b
  case "$broot" in /*) ;; *) broot="$1/$broot" ;; esac
  for b in win32 win64; do
    if [ -e "$broot/$b/bin/session_keeper.exe" ]; then
      keeper="$broot/$b/bin/session_keeper.exe"
      break
    fi
  done
  if [ -z "$keeper" ]; then
    echo "wine-session: no session_keeper.exe in $broot/win32 or $broot/win64; GUI tests will wait for Wine's desktop" >&2
    return 0
  fi
  coproc KVT_KEEPER { exec wine "$keeper" >/dev/null 2>&1; }
}

wine_session_stop() {
  if [ -n "${KVT_KEEPER_PID:-}" ]; then
    local keeper_pid="$KVT_KEEPER_PID" i
    # Closing its input ends the keeper; one that has not ended within 10 s is
    # ended by its id.
    if [ -n "${KVT_KEEPER[1]:-}" ]; then eval "exec ${KVT_KEEPER[1]}>&-"; fi
    if [ -n "${KVT_KEEPER[0]:-}" ]; then eval "exec ${KVT_KEEPER[0]}<&-"; fi
    for i in $(seq 1 100); do
      kill -0 "$keeper_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$keeper_pid" 2>/dev/null; then
      echo "wine-session: the session keeper did not end when its input closed; ending it" >&2
      kill "$keeper_pid" 2>/dev/null || true
    fi
    wait "$keeper_pid" 2>/dev/null || true
    KVT_KEEPER_PID=""
  fi
  if [ -n "${KVT_WINESERVER_PID:-}" ]; then
    # Ends the Wine processes of this private prefix, then its server.
    wineserver -k 2>/dev/null || true
    kill "$KVT_WINESERVER_PID" 2>/dev/null || true
    wait "$KVT_WINESERVER_PID" 2>/dev/null || true
    KVT_WINESERVER_PID=""
  fi
  virtual_display_stop
}
