#!/usr/bin/env bash
# Runs only the page's tests in headless Chromium and Firefox, building what they need.
exec bash "$(dirname "$0")/../test" web "$@"
