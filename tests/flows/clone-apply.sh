#!/usr/bin/env bash
# kvt apply and apply-in-place into an output that starts as a clone of the
# source: on the folder KVT_FS_DIR names (a loop image of tests/support/
# loop-fs.sh) or, without it, a temporary folder of the ordinary disk. The
# output equals the modified file on every shape of change, shares its
# unchanged extents with the source where the file system shares
# (KVT_FS_SHARES=1), a changed source is still refused, and a disk that
# fills halfway leaves the old file as it was and no temporary file.
#   clone-apply.sh KVT
set -u
kvt="$1"
shares="${KVT_FS_SHARES:-0}"
if [ -n "${KVT_FS_DIR:-}" ]; then
  dir="$KVT_FS_DIR"
else
  dir="$(mktemp -d "${TMPDIR:-/tmp}/kvt-clone-apply.XXXXXX")" || exit 1
  trap 'rm -rf "$dir"' EXIT
fi
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# shape SIZE_A SIZE_B CHANGES: writes $dir/a and $dir/b, b being a cut to or
# zero-extended to SIZE_B with CHANGES bytes changed at spread places, and a
# tail of random bytes past a where b is longer unless CHANGES says "zero".
shape() {
  python3 - "$dir" "$@" <<'EOF'
import os, random, sys
folder, size_a, size_b, changes = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rng = random.Random(size_a * 31 + size_b)
a = bytearray(rng.randbytes(size_a))
b = bytearray(a[:size_b]) + bytearray(max(0, size_b - size_a))
if changes != "zero" and size_b > size_a:
    b[size_a:] = rng.randbytes(size_b - size_a)
count = 0 if changes == "zero" else int(changes)
for i in range(count):
    # Spread over the file, a few in one block, some at block edges.
    at = (i * 7919 * 4096 + (4095 if i % 3 == 0 else i * 13)) % max(1, min(size_a, size_b))
    b[at] ^= 0x5A
with open(os.path.join(folder, "a"), "wb") as f: f.write(a)
with open(os.path.join(folder, "b"), "wb") as f: f.write(b)
EOF
}

# True when filefrag lists an extent of FILE as shared.
shared() { filefrag -v "$1" 2>/dev/null | grep -q shared; }

# Sizes in KiB: A, B, and the changes ("zero": a longer B's tail is zeros).
while read -r name size_a size_b changes; do
  rm -f "$dir"/a "$dir"/b "$dir"/p "$dir"/out "$dir"/t
  shape $((size_a * 1024)) $((size_b * 1024)) "$changes"
  "$kvt" create -q "$dir/p" "$dir/a" "$dir/b" || { fail "$name: create"; continue; }
  log="$("$kvt" apply "$dir/p" "$dir/a" "$dir/out" 2>&1)"
  cmp -s "$dir/out" "$dir/b" || fail "$name: the output is not the modified file: $log"
  grep -qx "Patch applied successfully." <<<"$log" || fail "$name: $log"
  if [ "$shares" = 1 ] && [ "$size_b" -ge 64 ] && ! shared "$dir/out"; then
    fail "$name: the output shares no extent with the source"
  fi
  # In place, the target shares with a file beside it, which keeps sharing
  # with the new target where that is a clone of the old.
  cp --reflink=auto "$dir/a" "$dir/t"
  log="$("$kvt" apply-in-place "$dir/p" "$dir/t" 2>&1)"
  cmp -s "$dir/t" "$dir/b" || fail "$name: in place, the target is not the modified file: $log"
  [ ! -e "$dir/t.ktm" ] || fail "$name: in place left its temporary file"
  if [ "$shares" = 1 ] && [ "$size_b" -ge 64 ] && ! shared "$dir/t"; then
    fail "$name: in place, the target shares no extent"
  fi
done <<'EOF'
same-size 4096 4096 40
no-change 2048 2048 0
grow 3000 4100 25
grow-zero-tail 2000 3500 zero
shrink 4100 1500 30
one-block 4 4 1
empty-out 300 0 0
EOF

# A source changed where the patch changes nothing is refused, on the clone too.
rm -f "$dir/p"
shape $((4096 * 1024)) $((4100 * 1024)) 10
"$kvt" create -q "$dir/p" "$dir/a" "$dir/b"
printf 'Q' | dd of="$dir/a" bs=1 seek=$((2048 * 1024 + 100)) conv=notrunc status=none
log="$("$kvt" apply "$dir/p" "$dir/a" "$dir/out2" 2>&1)"
grep -qx "Failed! Input checksum is invalid." <<<"$log" || fail "changed source: $log"
[ ! -e "$dir/out2" ] || fail "changed source: an output was left"

# The disk fills halfway through the changed blocks: a new output fails with
# the failure line, the old target and file in place stay as they were, and
# no temporary file is left.
if [ -n "${KVT_FS_DIR:-}" ]; then
  rm -f "$dir"/a "$dir"/b "$dir"/p "$dir"/out "$dir"/t
  python3 - "$dir" <<'EOF'
import os, random, sys
rng = random.Random(5)
a = rng.randbytes(32 << 20)
b = bytearray(a)
b[: 24 << 20] = rng.randbytes(24 << 20)
open(os.path.join(sys.argv[1], "a"), "wb").write(a)
open(os.path.join(sys.argv[1], "b"), "wb").write(b)
EOF
  "$kvt" create -q "$dir/p" "$dir/a" "$dir/b"
  echo old >"$dir/out"
  cp --reflink=auto "$dir/a" "$dir/t"
  sync -f "$dir"
  # Leave about 8 MiB free.
  free_kib=$(df -k --output=avail "$dir" | tail -1)
  fallocate -l $(((free_kib - 8 * 1024) * 1024)) "$dir/filler"
  sync -f "$dir"
  sync -f "$dir"
  log="$("$kvt" apply -f "$dir/p" "$dir/a" "$dir/out" 2>&1)" && fail "full disk: apply succeeded: $log"
  grep -qx "Failed! Output file could not be written." <<<"$log" || fail "full disk: $log"
  [ "$(cat "$dir/out")" = old ] || fail "full disk: the old target changed"
  log="$("$kvt" apply-in-place "$dir/p" "$dir/t" 2>&1)" && fail "full disk in place: succeeded: $log"
  cmp -s "$dir/t" "$dir/a" || fail "full disk in place: the target changed"
  leftovers="$(ls -A "$dir" | grep -E '^\.kvt|\.ktm$')"
  [ -z "$leftovers" ] || fail "full disk: temporary files left: $leftovers"
  rm -f "$dir"/filler "$dir"/a "$dir"/b "$dir"/p "$dir"/out "$dir"/t
fi

# Right after a large file is removed, an output that fits is not refused,
# though some file systems count the removed blocks as used a moment longer.
if [ -n "${KVT_FS_DIR:-}" ]; then
  free_kib=$(df -k --output=avail "$dir" | tail -1)
  size_kib=$((free_kib / 4))
  head -c $((size_kib * 1024)) /dev/urandom >"$dir/a"
  head -c $((size_kib * 1024)) /dev/urandom >"$dir/b"
  "$kvt" create -q "$dir/p" "$dir/a" "$dir/b"
  rm -f "$dir/b"
  sync -f "$dir"
  # Half the output's size free while it lies there, twice it once removed.
  head -c $(((free_kib - 2 * size_kib - size_kib / 2) * 1024)) /dev/zero >"$dir/removed"
  sync -f "$dir"
  rm -f "$dir/removed"
  log="$("$kvt" apply "$dir/p" "$dir/a" "$dir/out" 2>&1)"
  grep -qx "Patch applied successfully." <<<"$log" || fail "after a removal: $log"
  rm -f "$dir"/a "$dir"/p "$dir"/out
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "clone apply: all passed"
