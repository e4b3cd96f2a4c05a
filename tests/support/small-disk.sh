#!/usr/bin/env bash
# Runs a command with KVT_SMALL_DISK naming, as Wine sees it, a 16 KiB file
# system mounted for it alone, and unmounts it after. Only root can mount one:
# elsewhere it exits with 77, which ctest reports as skipped (the native suite
# covers the full disk alone).
#   small-disk.sh COMMAND [ARGUMENT...]
set -uo pipefail
[ "$(id -u)" -eq 0 ] || { echo "small-disk: only root can mount the small disk" >&2; exit 77; }
disk="$(mktemp -d)"
mount -t tmpfs -o size=16k kvt-small-disk "$disk" || { rmdir "$disk"; exit 77; }
KVT_SMALL_DISK="$(winepath -w "$disk")" "$@"
status=$?
umount "$disk"
rmdir "$disk"
exit "$status"
