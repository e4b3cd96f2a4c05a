#!/usr/bin/env bash
# Runs the black-box scenario (scenario.sh) on the Windows program under Wine, on the X display
# of the test session: the rows and check boxes read back from outside the program through
# ROW_READER (row_reader.cpp), the outputs compared with those of KVT under Wine.
#   blackbox.sh EXE ROW_READER KVT OUT [smoke]
# smoke: one create, one apply and one apply to files of the command line, for the 64-bit
# program.
set -euo pipefail
exe="$1"
row_reader="$2"
kvt_exe="$3"
out="$4"
mode="${5:-full}"
[ -n "${DISPLAY:-}" ] || { echo "no X display: run under scripts/test's Wine session" >&2; exit 1; }
. "$(dirname "$0")/../support/window-run.sh"
. "$(dirname "$0")/../support/wine-windows.sh"

# Wine reads the names of the command line and of the files in UTF-8.
export LC_ALL=C.UTF-8
launch() {
  wine "$exe" "$@" 2>"$work/stderr" &
  program=$!
}
point() {
  xdotool mousemove --window "$wid" $((dx + $1)) $((dy + $2)) || window_gone "the pointer at ($1, $2)"
}
read_rows() { wine "$row_reader" "$window_title" | tr -d '\r'; }
read_checks() { wine "$row_reader" --checks "$window_title" | tr -d '\r'; }
# The status window's only edit box is its log.
read_log() { read_rows; }
host_path() { winpath "$1"; }
kvt() { wine "$kvt_exe" "$@" >/dev/null 2>&1; }
kvt_lines() { wine "$kvt_exe" "$@" 2>/dev/null | tr -d '\r'; }
# xdotool cannot type letters outside the keyboard map into Wine: names in other scripts come
# on the command line.
typed_name="change"
# Wine closes the active window on Alt+F4 as the system does.
closes_menu=yes

. "$(dirname "$0")/scenario.sh"
