# Sourced by scripts/test: the page in headless Chromium (tests/web/), its
# engine built with emscripten by scripts/web, every output compared with the
# native kvt's. playwright-core comes from the npm registry at the version of
# tests/web/package-lock.json and drives the system's chromium.
# KVT_WEB_LARGE_MIB sets the size of the generated pair (0 leaves it out).
echo "== web"
web_log="$(mktemp)"
# The build root as a full path, whether KVT_BUILD_ROOT is relative or absolute.
web_broot="${KVT_BUILD_ROOT:-build}"
[ "${web_broot:0:1}" = / ] || web_broot="$root/$web_broot"
(
  set -e
  bash scripts/web --build-only
  cd tests/web
  [ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error
  node web_test.mjs "$web_broot/web/site" "$web_broot/native/bin/kvt"
) 2>&1 | tee "$web_log"
web_counts="$(sed -n 's/^web: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$web_log")"
[ -n "$web_counts" ] || web_counts="0 1"
passed=$((passed + ${web_counts% *}))
failed=$((failed + ${web_counts#* }))
rm -f "$web_log"
