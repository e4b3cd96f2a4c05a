#!/usr/bin/env bash
# A table of folder pairs, each made into a set by kvt create and applied
# both ways: A to B in place (kvt apply), B back to A in place (kvt
# apply-in-place) and A into a new folder; after each the folder holds the
# expected version's paths, bytes and executable bits, and kvt check names
# that version. Symbolic links and FIFOs in the source folders are named by
# create, left out of the set and out of kvt info.
#   pairs.sh KVT          the table
#   pairs.sh KVT large    a file of 5 GiB, sparse, with a few blocks written
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh" "$1"

# Each pair_NAME writes the folders a and b in the current folder.
pair_shapes() {
  mkdir -p a/keep a/gone-folder/sub b/keep b/new-empty-folder
  printf 'one\ntwo\n' >a/changed.txt
  printf 'one\nTWO\nthree\n' >b/changed.txt
  printf same >a/keep/same
  cp a/keep/same b/keep/same
  printf removed >a/removed
  printf added >b/added
  : >b/added-empty
  printf 'deep inside' >a/gone-folder/sub/file
  printf 'was a file' >a/becomes-folder
  mkdir b/becomes-folder && printf 'now inside' >b/becomes-folder/inner
  mkdir a/becomes-file && printf inside >a/becomes-file/inner
  printf 'now a file' >b/becomes-file
  printf '#!/bin/sh\n' >a/run.sh && cp a/run.sh b/run.sh && chmod +x b/run.sh
  printf 'tool v1' >a/tool && chmod +x a/tool
  printf 'tool v2' >b/tool && chmod +x b/tool
  printf 'no longer run' >a/was-run && chmod +x a/was-run
  printf 'no longer run' >b/was-run
}
pair_zero_bytes() {
  mkdir a b
  : >a/grows
  head -c 100 /dev/urandom >b/grows
  printf 12345 >a/shrinks
  : >b/shrinks
  : >a/stays-empty
  : >b/stays-empty
}
pair_deep() {
  local path=.
  for i in $(seq 1 60); do path="$path/level$i"; done
  mkdir -p "a/$path" "b/$path" "b/$path/more"
  printf old >"a/$path/file"
  printf new >"b/$path/file"
  printf added >"b/$path/more/added"
}
pair_scripts() {
  mkdir -p a b a/Ελληνικά b/Ελληνικά b/Кириллица
  printf 'vieux' >a/café-é
  printf 'neuf' >b/café-é
  printf alpha >a/Ελληνικά/άλφα
  printf ALPHA >b/Ελληνικά/άλφα
  printf new >b/Кириллица/файл
  printf old >a/漢字かな
  printf emoji >b/😀🎉
  printf both >a/Ñandú && cp a/Ñandú b/Ñandú
}
pair_many_files() {
  # Under Wine every file costs many times more: a tenth of them there.
  python3 - "$([ "$windows" = 1 ] && echo 1000 || echo 10000)" <<'PY'
import os, random, sys
files = int(sys.argv[1])
rng = random.Random(files)
for side in "ab":
    for d in range(100):
        os.makedirs(f"{side}/d{d:02}", exist_ok=True)
for i in range(files):
    name = f"d{i % 100:02}/f{i:05}"
    data = rng.randbytes(rng.randint(1, 300))
    if i % 50 != 1:  # 2% removed
        open(f"a/{name}", "wb").write(data)
    if i % 50 == 1:
        pass
    elif i % 10 == 0:  # 10% changed
        data = bytearray(data)
        data[rng.randrange(len(data))] ^= 0xFF
        open(f"b/{name}", "wb").write(data)
    else:
        open(f"b/{name}", "wb").write(data)
for i in range(200):  # added
    open(f"b/d{i % 100:02}/new{i:03}", "wb").write(rng.randbytes(rng.randint(1, 300)))
PY
}
pair_specials() {
  mkdir a b
  printf old >a/file && printf new >b/file
  # Wine shows a link to a file as the file itself, and one to a folder as
  # a link.
  [ "$windows" = 1 ] || ln -s file a/special-link
  ln -s /etc b/special-link-out
  # Windows has no FIFOs: Wine shows one as a device.
  [ "$windows" = 1 ] || mkfifo b/special-fifo
}
pair_large() {
  mkdir a b
  truncate -s 5G a/sparse b/sparse
  for at in 0 1000 1000000 5000000; do
    head -c 4096 /dev/urandom | dd of=a/sparse bs=1K seek="$at" conv=notrunc status=none
  done
  cp --sparse=always a/sparse b/sparse
  for at in 1000 3000000 5242876; do
    head -c 4096 /dev/urandom | dd of=b/sparse bs=1K seek="$at" conv=notrunc status=none
  done
}

# version_is WANT FOLDER: kvt check says FOLDER is at the WANT version
# (old or new) and ends with exit 0.
version_is() {
  kvt check "$set" "$2"
  [ "$status" = 0 ] || { fail "$pair: check of $2: exit $status: $out"; return; }
  grep -qF "is the $1 version" <<<"$out" || fail "$pair: check of $2 does not say $1: $out"
}

run_pair() {
  pair="$1"
  mkdir "$work/$pair" && cd "$work/$pair" || return
  "pair_$pair"
  set="$pair.kvts"
  kvt create -q "$set" a b
  [ "$status" = 0 ] || { fail "$pair: create: exit $status: $out"; cd "$work"; return; }
  if [ "$pair" = specials ]; then
    for special in special-link-out $([ "$windows" = 1 ] || echo special-link special-fifo); do
      grep -qF "$special" <<<"$out" || fail "$pair: create does not name $special: $out"
    done
    kvt info "$set"
    grep -q special- <<<"$out" && fail "$pair: kvt info lists a special file: $out"
    grep -q 'file' <<<"$out" || fail "$pair: kvt info does not list file: $out"
  fi
  cp -a a x
  kvt apply "$set" x
  [ "$status" = 0 ] || fail "$pair: apply in place: exit $status: $out"
  same_tree x b || fail "$pair: after apply in place the folder is not B"
  version_is new x
  kvt apply-in-place "$set" x
  [ "$status" = 0 ] || fail "$pair: apply-in-place back: exit $status: $out"
  same_tree x a || fail "$pair: after apply-in-place back the folder is not A"
  version_is old x
  rm -rf x
  kvt apply "$set" a out
  [ "$status" = 0 ] || fail "$pair: apply into a new folder: exit $status: $out"
  same_tree out b || fail "$pair: the new folder is not B"
  version_is new out
  cd "$work" && rm -rf "$work/$pair"
}

if [ "${2:-}" = large ]; then
  # A, B, the copy and the output: up to 5 GiB each where the copy is not
  # kept sparse, and room for everyone else.
  free="$(df -Pm "$work" | awk 'NR == 2 { print $4 }')"
  if [ "$free" -lt 25600 ]; then
    echo "skipped: the 5 GiB pair needs 25 GiB free, the disk has $free MiB" >&2
    exit 77
  fi
  run_pair large
  finish
fi
# KVT_SETS_PAIRS: the pairs to run (by default all).
for pair in ${KVT_SETS_PAIRS:-shapes zero_bytes deep scripts many_files specials}; do run_pair "$pair"; done
finish
