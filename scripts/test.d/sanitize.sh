#!/usr/bin/env bash
# Runs only the native tests with AddressSanitizer and UndefinedBehaviorSanitizer, building what they need.
exec bash "$(dirname "$0")/../test" sanitize "$@"
