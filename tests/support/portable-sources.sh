#!/usr/bin/env bash
# The application's sources are the same on every system: they include the
# project's own headers and the C and C++ standard libraries' only, and ask no
# question of the system they are built for. Everything a system does its own
# way lives in the engine's per-system files and in the toolkit's backends.
#   bash tests/support/portable-sources.sh FOLDER...
set -u
standard='^(algorithm|array|atomic|cassert|cctype|cerrno|cfloat|chrono|cinttypes|climits|cmath|condition_variable|csignal|cstdarg|cstddef|cstdint|cstdio|cstdlib|cstring|ctime|cwchar|filesystem|functional|initializer_list|iterator|limits|map|memory|mutex|new|numeric|optional|string|string_view|thread|tuple|type_traits|utility|vector)$'
faults=0
for folder in "$@"; do
  for file in "$folder"/*.h "$folder"/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r line; do
      header="${line#*<}"
      header="${header%%>*}"
      if ! [[ "$header" =~ $standard ]]; then
        echo "$file: includes <$header>, a header of the system"
        faults=$((faults + 1))
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' "$file")
    while IFS= read -r line; do
      echo "$file: asks which system it is built for: $line"
      faults=$((faults + 1))
    done < <(grep -E '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif).*(_WIN32|_WIN64|__linux__|__unix__|__APPLE__|__EMSCRIPTEN__|_MSC_VER|__MINGW)' "$file")
  done
done
[ "$faults" -eq 0 ] && echo "portable: $*"
exit $((faults > 0))
