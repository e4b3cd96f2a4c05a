#!/usr/bin/env bash
# Builds each probe target of tests/layers and checks that it builds exactly
# when its layer may include the header: a refused probe must fail because the
# header is not found, not for any other reason.
#   layer-includes.sh CMAKE BUILD_DIR TARGET:HEADER:yes|no ...
set -uo pipefail
cmake="$1" build="$2"
shift 2
failed=0
for case in "$@"; do
  IFS=: read -r target header allowed <<<"$case"
  out="$("$cmake" --build "$build" --target "$target" 2>&1)"
  status=$?
  if [ "$allowed" = yes ] && [ "$status" != 0 ]; then
    echo "FAIL: $target should build:"; echo "$out"; failed=1
  elif [ "$allowed" = no ] && ! grep -q "$header: No such file" <<<"$out"; then
    echo "FAIL: $target should fail for want of $header:"; echo "$out"; failed=1
  else
    echo "ok: $target"
  fi
done
exit $failed
