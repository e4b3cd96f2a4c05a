# Sourced by scripts/test while the Wine session is up: the Windows fault
# tests of a disk that fills up, on a 16 KiB file system mounted here. Only
# root can mount it; elsewhere the native suite covers the full disk alone.
if [ "$(id -u)" -eq 0 ]; then
  small_disk="$(mktemp -d)"
  if mount -t tmpfs -o size=16k kvt-small-disk "$small_disk"; then
    for b in win32 win64; do
      KVT_SMALL_DISK="$(winepath -w "$small_disk")" GTEST_FILTER='SmallDisk.*:GuiFaults.DiskFillsUp' \
        run_suite "$b small disk" --test-dir "${KVT_BUILD_ROOT:-build}/$b" -R '^(gui_)?fault_tests$'
    done
    umount "$small_disk"
  fi
  rmdir "$small_disk"
fi
