#!/usr/bin/env bash
# The page's tests (web_test.mjs) on the site of the web build against the
# native kvt, with puppeteer-core installed first at the version of
# package-lock.json when it is not there yet.
#   run.sh SITE_DIR KVT_BINARY VERDICT_TABLE_WRITER
set -euo pipefail
[ -e "$1/kvt-engine.js" ] || { echo "web: no page in $1: build it first (bash scripts/build web)" >&2; exit 1; }
cd "$(dirname "$0")"
[ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error
exec node web_test.mjs "$1" "$2" "$3"
