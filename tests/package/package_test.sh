#!/usr/bin/env bash
# Makes the release files with scripts/package and checks what a user gets
# from them: the Windows zip's files, the Windows setup (installed under Wine
# by setup_test.sh), the Debian package's files and fields, the manual page,
# the bash completion and the checksums, each against the project's version
# and the commands and options of kvt itself; and the desktop entry and MIME
# type that wait for the native program.
# Ends with one line, "package: N passed, N failed".
# With pipefail, grep -q at the end of a pipeline could end it before the
# command before it has written everything, which then fails on the closed
# pipe: the greps of pipelines read to the end.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
broot="${KVT_BUILD_ROOT:-build}"
case "$broot" in /*) ;; *) broot="$root/$broot" ;; esac
dist="$broot/dist"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

version="$(sed -n 's/^project(veltro VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)"
zip="$dist/veltro-$version-windows.zip"
setup="$dist/veltro-$version-setup.exe"
deb="$dist/veltro_${version}_amd64.deb"
kvt="$broot/native/bin/kvt"

# fail MESSAGE: marks the running test as failed.
fail() {
  echo "  FAIL: $*"
  failed_here=1
}
# same NAME EXPECTED ACTUAL
same() {
  [ "$2" = "$3" ] || fail "$1: expected [$2], got [$3]"
}

# What kvt itself says it takes: its commands, from the usage lines of its
# help, and its options, from the whole help.
kvt_commands() {
  "$kvt" --help | sed -n 's/^\(usage:\)\{0,1\} *kvt \([a-z][a-z-]*\).*/\2/p' | awk '!seen[$0]++'
}
kvt_options() {
  "$kvt" --help | grep -oE '(^|[][ (|])--?[a-z][a-z-]*' | sed 's/^[][ (|]//' | sort -u
}

test_version() {
  [ -n "$version" ] || { fail "no version in project() of CMakeLists.txt"; return; }
  same "kvt --version of the build" "kvt $version" "$("$kvt" --version)"
}

test_windows_zip() {
  local folder="veltro-$version"
  same "files of the zip" "$(printf '%s\n' "$folder/" "$folder/LICENSE.txt" "$folder/kvt.exe" \
    "$folder/kvt64.exe" "$folder/readme.txt" "$folder/veltro.exe" "$folder/veltro64.exe")" \
    "$(unzip -Z1 "$zip" | sort)"
  unzip -q "$zip" -d "$work/zip" || { fail "the zip does not unpack"; return; }
  local exe kind
  for exe in "veltro.exe:PE32 executable (GUI) Intel 80386" "veltro64.exe:PE32+ executable (GUI) x86-64" \
    "kvt.exe:PE32 executable (console) Intel 80386" "kvt64.exe:PE32+ executable (console) x86-64"; do
    kind="${exe#*:}" exe="${exe%%:*}"
    file -b "$work/zip/$folder/$exe" | grep -F "$kind" >/dev/null || fail "$exe is no $kind"
    if x86_64-w64-mingw32-objdump -h "$work/zip/$folder/$exe" | grep '\.debug_' >/dev/null; then
      fail "$exe still holds its debugging information"
    fi
  done
  local text
  for text in readme.txt LICENSE.txt; do
    grep -q $'\r$' "$work/zip/$folder/$text" || fail "$text has no Windows line ends"
    if grep -q $'[^\r]$' "$work/zip/$folder/$text"; then fail "$text has a line without \\r"; fi
  done
  grep -q "^Veltro $version:" "$work/zip/$folder/readme.txt" || fail "readme.txt names no version $version"
  grep -q "^Copyright (c) 2026 The Veltro developers" "$work/zip/$folder/LICENSE.txt" ||
    fail "LICENSE.txt is not the project's licence"
  # Under the test session's Wine, the zipped tool runs and names its version.
  if [ -n "${WINEPREFIX:-}" ] && command -v wine >/dev/null; then
    same "kvt.exe --version" "kvt $version" "$(wine "$work/zip/$folder/kvt.exe" --version | tr -d '\r')"
  fi
}

test_windows_setup() {
  file -b "$setup" | grep -F "PE32 executable (GUI) Intel 80386" >/dev/null || fail "the setup is no 32-bit program"
  # Its version resource and the program's icon, as the programs have them.
  local field
  for field in "ProductName:Veltro" "CompanyName:The Veltro developers" "FileVersion:$version" \
    "ProductVersion:$version"; do
    [ "$(strings -el "$setup" | grep -A1 -x "${field%%:*}" | sed -n 2p)" = "${field#*:}" ] ||
      fail "the setup's ${field%%:*} is not ${field#*:}"
  done
  python3 - "$setup" app/resources/veltro.ico <<'EOF' || fail "the setup lacks images of the program's icon"
import struct, sys
setup, icon = (open(name, "rb").read() for name in sys.argv[1:])
for i in range(struct.unpack_from("<H", icon, 4)[0]):
    size, offset = struct.unpack_from("<II", icon, 6 + 16 * i + 8)
    if icon[offset:offset + size] not in setup:
        sys.exit(1)
EOF
  # Installed, opened, upgraded and uninstalled under the test session's Wine.
  if [ -n "${WINEPREFIX:-}" ] && [ -n "${DISPLAY:-}" ] && command -v wine >/dev/null; then
    [ -d "$work/zip/veltro-$version" ] || unzip -q "$zip" -d "$work/zip"
    bash tests/package/setup_test.sh "$setup" "$work/zip/veltro-$version" "$broot/win32/bin/path_entry.exe" \
      "$broot/win32/bin/row_reader.exe" "$broot/package-test" 2>&1 | sed 's/^FAIL: /  FAIL: /'
    [ "${PIPESTATUS[0]}" -eq 0 ] || failed_here=1
  fi
}

test_debian_package() {
  local expected=(./usr/bin/kvt ./usr/share/bash-completion/completions/kvt
    ./usr/share/doc/veltro/copyright ./usr/share/man/man1/kvt.1.gz)
  if [ -e "$broot/native/bin/veltro" ]; then
    expected+=(./usr/bin/veltro ./usr/share/applications/veltro.desktop
      ./usr/share/icons/hicolor/256x256/apps/veltro.png ./usr/share/mime/packages/veltro.xml)
  fi
  same "files of the package" "$(printf '%s\n' "${expected[@]}" | sort)" \
    "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)"
  same "package name" veltro "$(dpkg-deb -f "$deb" Package)"
  same "package version" "$version" "$(dpkg-deb -f "$deb" Version)"
  same "package architecture" amd64 "$(dpkg-deb -f "$deb" Architecture)"
  local depends
  depends="$(dpkg-deb -f "$deb" Depends)"
  [[ $depends == *libc6* && $depends == *libstdc++6* ]] || fail "Depends: [$depends] lacks libc6 or libstdc++6"
  dpkg-deb -I "$deb" | grep "^ Description: makes and applies KVT binary patches" >/dev/null ||
    fail "the package's description"
  dpkg-deb -x "$deb" "$work/deb" || { fail "the package does not unpack"; return; }
  same "packaged kvt --version" "kvt $version" "$("$work/deb/usr/bin/kvt" --version)"
  file -b "$work/deb/usr/bin/kvt" | grep ', stripped' >/dev/null || fail "the packaged kvt is not stripped"
  local copyright="$work/deb/usr/share/doc/veltro/copyright"
  grep -qx "License: MIT" "$copyright" && grep -q "^ Permission is hereby granted" "$copyright" ||
    fail "the package's copyright file holds no MIT licence"
}

test_manual_page() {
  local page="$work/deb/usr/share/man/man1/kvt.1.gz" text warnings
  [ -s "$page" ] || { fail "no manual page in the package"; return; }
  text="$(MANWIDTH=80 man --warnings -l "$page" 2>"$work/man.err" | col -b)"
  warnings="$(cat "$work/man.err")"
  same "warnings of man -l" "" "$warnings"
  grep -q "Veltro $version" <<<"$text" || fail "the page names no version $version"
  local command option status
  for command in $(kvt_commands); do
    grep -qE "^ {7}(kvt )?$command( |$)" <<<"$text" || fail "the page does not describe '$command'"
  done
  for option in $(kvt_options); do
    grep -qE "^ {7}(-[a-z], )?$option(,|$| )" <<<"$text" || fail "the page does not describe '$option'"
  done
  for status in 0 1 2 3; do
    sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text" | grep -E "^ {7}$status( |$)" >/dev/null ||
      fail "the page does not describe exit status $status"
  done
}

test_bash_completion() {
  local script="$work/deb/usr/share/bash-completion/completions/kvt"
  [ -s "$script" ] || { fail "no bash completion in the package"; return; }
  mkdir -p "$work/files/sub folder"
  touch "$work/files/a patch.kvt" "$work/files/B.KVT" "$work/files/data.bin"
  # A name that is also a pattern, beside a name it would match.
  touch "$work/files/sub folder/g[1].kvt" "$work/files/sub folder/g1.kvt"
  # A patch set: after it, and after create's old folder, only folders.
  printf 'KVTS' >"$work/files/sub folder/set.kvt"
  local commands options
  commands="$(kvt_commands | sort)"
  options="$(kvt_options)"
  # Each case: the words typed, the last one being completed, then what the
  # completion offers, one per line.
  local cases=(
    "kvt ''|$(printf '%s\n' $commands --help --version | sort)"
    "kvt ap|$(printf '%s\n' apply apply-in-place)"
    "kvt apply -|$(printf '%s\n' -- --bypass --force --help --quiet -f -q)"
    "kvt create --|$(printf '%s\n' -- --force --help --quiet)"
    "kvt check -|$(printf '%s\n' -- --help --quiet -q)"
    "kvt check B.KVT d|data.bin"
    "kvt info -|$(printf '%s\n' -- --help)"
    "kvt apply ''|$(printf '%s\n' 'B.KVT' 'a patch.kvt' 'sub folder')"
    "kvt apply -f --bypass -- ''|$(printf '%s\n' 'B.KVT' 'a patch.kvt' 'sub folder')"
    "kvt apply 'a patch.kvt' ''|$(printf '%s\n' 'B.KVT' 'a patch.kvt' data.bin 'sub folder')"
    "kvt apply 'a patch.kvt' -|"
    "kvt create ''|$(printf '%s\n' 'B.KVT' 'a patch.kvt' data.bin 'sub folder')"
    "kvt info d|data.bin"
    "kvt apply 'sub folder/g'|$(printf '%s\n' 'sub folder/g1.kvt' 'sub folder/g[1].kvt')"
    "kvt info B.KVT ''|"
    "kvt apply-in-place B.KVT d|data.bin"
    "kvt help a|$(printf '%s\n' apply apply-in-place)"
    "kvt apply 'sub folder/set.kvt' ''|sub folder"
    "kvt apply 'sub folder/set.kvt' 'sub folder' ''|sub folder"
    "kvt check -q -- 'sub folder/set.kvt' ''|sub folder"
    "kvt apply-in-place 'sub folder/set.kvt' 'sub folder' ''|"
    "kvt create new.kvt 'sub folder' ''|sub folder"
    "kvt create new.kvt data.bin ''|$(printf '%s\n' 'B.KVT' 'a patch.kvt' data.bin 'sub folder')"
    "kvt frobnicate ''|"
  )
  local entry typed want got
  for entry in "${cases[@]}"; do
    typed="${entry%%|*}" want="${entry#*|}"
    got="$(cd "$work/files" && bash --norc --noprofile -c '
      source "$1"
      eval "COMP_WORDS=($2)"
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _kvt
      printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort' - "$script" "$typed" 2>&1)"
    same "completion of [$typed]" "$(LC_ALL=C sort <<<"$want")" "$got"
  done
  # Every command and option of kvt is offered somewhere.
  local all
  all="$(bash --norc --noprofile -c 'source "$1"; for c in "" create apply apply-in-place check info page; do
      COMP_WORDS=(kvt $c -); [ -z "$c" ] && COMP_WORDS=(kvt ""); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _kvt; printf "%s\n" "${COMPREPLY[@]}"; done' - "$script")"
  for word in $commands $options; do
    grep -qxF -- "$word" <<<"$all" || fail "the completion never offers '$word'"
  done
  bash --norc --noprofile -c 'source "$1"; complete -p kvt' - "$script" | grep -- '-F _kvt kvt$' >/dev/null ||
    fail "sourcing the completion does not register it for kvt"
}

test_checksums() {
  same "files named in SHA256SUMS" "$(printf '%s\n' "${deb##*/}" "${zip##*/}" "${setup##*/}" | sort)" \
    "$(awk '{ print $2 }' "$dist/SHA256SUMS" | sort)"
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
}

test_desktop_files() {
  same "desktop-file-validate" "" "$(desktop-file-validate packaging/veltro.desktop 2>&1)"
  mkdir -p "$work/mime/packages"
  cp packaging/veltro-mime.xml "$work/mime/packages/veltro.xml"
  XDG_DATA_DIRS="$work" update-mime-database "$work/mime" 2>"$work/mime.err" || fail "update-mime-database refuses the MIME type"
  same "update-mime-database warnings" "" "$(cat "$work/mime.err")"
  local type
  type="$(sed -n 's/^MimeType=\(.*\);$/\1/p' packaging/veltro.desktop)"
  [ -s "$work/mime/$type.xml" ] || fail "the desktop entry's type $type is not the one defined"
  grep -q ":$type:\*\.kvt$" "$work/mime/globs2" || fail "*.kvt is not of type $type"
  grep -q "KVT1" "$work/mime/magic" || fail "files beginning with KVT1 are not of type $type"
}

tests=(test_version test_windows_zip test_windows_setup test_debian_package test_manual_page test_bash_completion
  test_checksums test_desktop_files)
passed=0 failed=0
if bash scripts/package >"$work/package.log" 2>&1; then
  for t in "${tests[@]}"; do
    failed_here=0
    "$t"
    if [ "$failed_here" -eq 0 ]; then
      echo "ok $t"
      passed=$((passed + 1))
    else
      echo "FAILED $t"
      failed=$((failed + 1))
    fi
  done
else
  cat "$work/package.log"
  echo "FAILED scripts/package"
  failed=${#tests[@]}
fi
echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
