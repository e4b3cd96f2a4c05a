# Sourced by the folder set tests: kvt as a user runs it (natively, or the
# Windows build's kvt.exe under Wine), a temporary folder that is removed on
# every path, and the counting of failures.
#   . common.sh KVT
kvt_path="$1"
windows=0
case "$kvt_path" in *.exe) windows=1 ;; esac
work="$(mktemp -d "${TMPDIR:-/tmp}/kvt-sets.XXXXXX")" || exit 1
trap 'cd /; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  [ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
  echo "all passed"
  exit 0
}

# kvt ARG...: runs kvt with its output, both streams, in $out (Wine's line
# ends made plain) and its exit status in $status. Paths are relative to the
# temporary folder, which both systems read alike.
kvt() {
  if [ "$windows" = 1 ]; then
    wine "$kvt_path" "$@" >"$work/.output" 2>&1 </dev/null
  else
    "$kvt_path" "$@" >"$work/.output" 2>&1 </dev/null
  fi
  status=$?
  out="$(tr -d '\r' <"$work/.output")"
}
# A tool of the same build as kvt, run the same way.
run_tool() {
  if [ "$windows" = 1 ]; then wine "$@" </dev/null; else "$@" </dev/null; fi
}

# snapshot FOLDER: every path below FOLDER, the folder too, with its size,
# mode and time of change, one a line in byte order.
snapshot() { find "$1" -printf '%p %s %m %T@\n' | LC_ALL=C sort; }

# same_tree A B: A and B hold the same paths with the same bytes and the
# same executable bits where the system keeps them (symbolic links and FIFOs, which sets leave out,
# named special-* in the tests, are not compared).
same_tree() {
  local why
  why="$(diff -r --no-dereference -x 'special-*' "$1" "$2" 2>&1)" || { echo "$why" | head -5; return 1; }
  # Windows keeps no executable bits.
  [ "$windows" = 1 ] && return 0
  why="$(diff <(cd "$1" && find . -type f -perm -u+x | LC_ALL=C sort) \
              <(cd "$2" && find . -type f -perm -u+x | LC_ALL=C sort))" ||
    { echo "executable bits differ: $why" | head -5; return 1; }
}
