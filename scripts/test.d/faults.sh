#!/usr/bin/env bash
# Runs only the Windows builds' small-disk fault tests, under Wine, building what they need.
exec bash "$(dirname "$0")/../test" faults "$@"
