#!/usr/bin/env bash
# Runs only the release files of scripts/package and their checks, under Wine, building what they need.
exec bash "$(dirname "$0")/../test" package "$@"
