#!/usr/bin/env bash
# Makes a file system of one type on a loop image in a temporary folder,
# mounts it, and removes it all again (unmounted, the loop device detached,
# the image deleted) on every path, an interrupt too.
#   loop-fs.sh TYPE MIB COMMAND [ARG...]
#       runs the command with KVT_FS_DIR naming an empty folder of the mounted
#       file system, KVT_FS_TYPE its type and KVT_FS_SHARES 1 when it shares
#       extents between files (0 when not); exits with the command's status
#   . loop-fs.sh
#       gives loop_fs_make TYPE MIB [FOLDER] (the image in FOLDER, by default
#       $TMPDIR or /tmp; sets LOOP_FS_DIR and LOOP_FS_SHARES) and
#       loop_fs_remove, for a caller that sets its own trap
# TYPE: xfs (sharing extents), xfs-plain (sharing none) or btrfs. Where it
# cannot be done (not root, no loop device, no mkfs, no mount) it prints a
# line saying why and exits (or returns) 77, the skip of ctest.
# The image is sparse: it takes on the disk only what the file system holds.

loop_fs_root="" loop_fs_device="" LOOP_FS_DIR="" LOOP_FS_SHARES=""

loop_fs_skip() {
  echo "skipped: $*" >&2
  loop_fs_remove
  return 77
}

loop_fs_make() {
  local type="$1" mib="$2" folder="${3:-${TMPDIR:-/tmp}}" mkfs options
  case "$type" in
    xfs) mkfs=mkfs.xfs options=(-q -m reflink=1) LOOP_FS_SHARES=1 ;;
    xfs-plain) mkfs=mkfs.xfs options=(-q -m reflink=0) LOOP_FS_SHARES=0 ;;
    btrfs) mkfs=mkfs.btrfs options=(-q) LOOP_FS_SHARES=1 ;;
    *) echo "loop-fs.sh: no such type: $type (xfs, xfs-plain, btrfs)" >&2; return 2 ;;
  esac
  [ "$(id -u)" -eq 0 ] || { loop_fs_skip "a loop image of $type needs root, for its loop device and its mount"; return 77; }
  PATH="$PATH:/usr/sbin:/sbin"
  local tool
  for tool in "$mkfs" losetup mount umount; do
    command -v "$tool" >/dev/null || { loop_fs_skip "a loop image of $type needs $tool, which is not installed"; return 77; }
  done
  loop_fs_root="$(mktemp -d "$folder/kvt-loop-fs.XXXXXX")" || { loop_fs_root=""; return 1; }
  truncate -s "${mib}M" "$loop_fs_root/image" || { loop_fs_remove; return 1; }
  "$mkfs" "${options[@]}" "$loop_fs_root/image" >"$loop_fs_root/log" 2>&1 ||
    { loop_fs_skip "$mkfs refused a $mib MiB image: $(head -1 "$loop_fs_root/log")"; return 77; }
  loop_fs_device="$(losetup --find --show "$loop_fs_root/image" 2>"$loop_fs_root/log")" ||
    { loop_fs_device=""; loop_fs_skip "no loop device: $(tail -1 "$loop_fs_root/log")"; return 77; }
  mkdir "$loop_fs_root/mount"
  mount -t "${type%-plain}" "$loop_fs_device" "$loop_fs_root/mount" 2>"$loop_fs_root/log" ||
    { loop_fs_skip "$type cannot be mounted here: $(tail -1 "$loop_fs_root/log")"; return 77; }
  LOOP_FS_DIR="$loop_fs_root/mount/work"
  mkdir "$LOOP_FS_DIR"
}

loop_fs_remove() {
  [ -n "$loop_fs_root" ] || return 0
  if mountpoint -q "$loop_fs_root/mount" 2>/dev/null; then
    # A file still open in it (a command ended by a signal) holds the mount
    # a moment longer.
    local tries=0
    until umount "$loop_fs_root/mount" 2>/dev/null; do
      tries=$((tries + 1))
      if [ "$tries" -ge 20 ]; then umount -l "$loop_fs_root/mount"; break; fi
      sleep 0.25
    done
  fi
  [ -z "$loop_fs_device" ] || losetup -d "$loop_fs_device" 2>/dev/null || true
  rm -rf "$loop_fs_root"
  loop_fs_root="" loop_fs_device="" LOOP_FS_DIR=""
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  if [ $# -lt 3 ]; then
    echo "usage: loop-fs.sh TYPE MIB COMMAND [ARG...]" >&2
    exit 2
  fi
  type="$1" mib="$2"
  shift 2
  trap loop_fs_remove EXIT
  trap 'exit 130' INT TERM HUP
  loop_fs_make "$type" "$mib" || exit $?
  KVT_FS_DIR="$LOOP_FS_DIR" KVT_FS_TYPE="$type" KVT_FS_SHARES="$LOOP_FS_SHARES" "$@"
  exit $?
fi
