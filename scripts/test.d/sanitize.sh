# Sourced by scripts/test: the native tests once more, built with
# AddressSanitizer and UndefinedBehaviorSanitizer in a build of their own.
# Any stray read or write, leak or undefined operation fails its test. The
# kill loop is left to the native suite: it tests process kills, not memory,
# and the sanitizers would only make its few hundred runs slow.
sanitize_build="${KVT_BUILD_ROOT:-build}/sanitize"
if [ ! -e "$sanitize_build/build.ninja" ]; then
  cmake -S . -B "$sanitize_build" -G Ninja -DKVT_SANITIZE=ON >/dev/null
fi
if cmake --build "$sanitize_build" -j "$(nproc)"; then
  # The window tests get a second run, as in the native suite: the sanitizers make the
  # program slow enough to miss a key now and then.
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1"
  run_suite sanitize --test-dir "$sanitize_build" -j "$(nproc)" -L gui --repeat until-pass:2
  run_suite sanitize --test-dir "$sanitize_build" -j "$(nproc)" -LE gui -E '^kill_loop_tests$'
  unset ASAN_OPTIONS UBSAN_OPTIONS
else
  echo "sanitize: build failed"
  failed=$((failed + 1))
fi
