#!/usr/bin/env bash
# kvt refuses a hostile or damaged folder set before it writes anything: for
# every set make_sets writes, kvt apply (in place and into a new folder) and
# kvt check end with exit 1 and a line naming the entry, and the folder and
# all beside it are as they were. Names only Windows refuses are refused by
# the Windows build and applied natively, as is a pair of names that differ
# only in case. Natively also: a symbolic link in the folder on the way to an
# entry, and sets whose files the free space cannot hold (as root, on a small
# loop image).
#   hostile.sh KVT MAKE_SETS
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh" "$1"
make_sets="$2"

mkdir sets
run_tool "$make_sets" sets || fail "make_sets could not write every set"

# fresh NAME: case/base at side A of the set: "!first" as every set has it,
# "zz-last" for the sound set and its damaged copies.
fresh() {
  rm -rf case
  mkdir -p case/base
  printf aaaa >'case/base/!first'
  case "$1" in sound | damaged_*) printf 'old last' >case/base/zz-last ;; esac
}
# refused WHAT: the last kvt ended with exit 1, a line naming $token, and
# nothing in case/ changed.
refused() {
  [ "$status" = 1 ] || fail "$name: $1: exit $status, not 1: $out"
  [ "$token" = - ] || grep -qF -- "$token" <<<"$out" || fail "$name: $1: no line names $token: $out"
  [ "$(snapshot case)" = "$before" ] || fail "$name: $1: something was written in or beside the folder"
}
# applied WHAT FOLDER: the last kvt succeeded and FOLDER is at side B, its
# added files there.
applied() {
  [ "$status" = 0 ] || { fail "$name: $1: exit $status, not 0: $out"; return; }
  local want=1 got
  [ "$name" = differ_in_case ] && want=2
  [ "$name" = sound ] && want=0
  got="$(grep -rlx hostile "$2" | wc -l)"
  [ "$got" = "$want" ] || fail "$name: $1: $got added files, not $want"
  [ "$(cat "$2/!first")" = bbbb ] || fail "$name: $1: !first is not at the new version"
  kvt check "sets/$name.kvts" "$2"
  [ "$status" = 0 ] || fail "$name: $1: check after it: exit $status: $out"
}

[ -s sets/cases.txt ] || fail "make_sets wrote no table"
while read -r name scope token; do
  set_file="sets/$name.kvts"
  if [ "$scope" = all ] || { [ "$scope" = windows ] && [ "$windows" = 1 ]; }; then
    for command in "apply $set_file case/base" "apply $set_file case/base case/out" \
      "apply-in-place $set_file case/base" "check $set_file case/base"; do
      fresh "$name"
      before="$(snapshot case)"
      kvt $command
      refused "kvt ${command%% *}${command##*base}"
    done
  else
    fresh "$name"
    kvt apply "$set_file" case/base
    applied "apply in place" case/base
    fresh "$name"
    kvt apply "$set_file" case/base case/out
    applied "apply into a new folder" case/out
  fi
done <sets/cases.txt

[ "$windows" = 1 ] && finish

# A symbolic link in the folder where the set has a folder, to a folder
# outside: nothing may be read or written through it.
name=link_on_the_way token=lnk
mkdir -p pair/a/lnk pair/b/lnk
printf old-x >pair/a/lnk/x
printf new-x >pair/b/lnk/x
kvt create -q sets/link.kvts pair/a pair/b
[ "$status" = 0 ] || fail "$name: create: $out"
rm -rf case
mkdir -p case/base case/outside
printf old-x >case/outside/x
ln -s ../outside case/base/lnk
set_file=sets/link.kvts
for command in "apply $set_file case/base" "apply $set_file case/base case/out" \
  "check $set_file case/base"; do
  before="$(snapshot case)"
  kvt $command
  refused "kvt ${command%% *}${command##*base}"
  rm -rf case/out
done

# Three files of 150 MiB, each of which fits the small disk alone and all
# three do not: refused before the first is written.
name=free_space token=-
. "$here/../support/loop-fs.sh"
trap 'cd /; loop_fs_remove; rm -rf "$work"' EXIT
if loop_fs_make xfs-plain 320 "$work"; then
  rm -rf pair && mkdir -p pair/a pair/b
  for i in 1 2 3; do head -c 150M /dev/urandom >"pair/b/big$i"; done
  kvt create -q sets/big.kvts pair/a pair/b
  [ "$status" = 0 ] || fail "$name: create: $out"
  rm -rf pair
  # The folder and its parent on the small disk.
  small="$LOOP_FS_DIR"
  mkdir "$small/base"
  before="$(snapshot "$small")"
  kvt apply sets/big.kvts "$small/base"
  [ "$status" = 1 ] || fail "$name: apply in place: exit $status, not 1: $out"
  [ "$(snapshot "$small")" = "$before" ] || fail "$name: apply in place: something was written"
  kvt apply sets/big.kvts "$small/base" "$small/out"
  [ "$status" = 1 ] || fail "$name: apply into a new folder: exit $status, not 1: $out"
  [ "$(snapshot "$small")" = "$before" ] || fail "$name: apply into a new folder: something was written"
fi
finish
