# Sourced by scripts/test while the Wine session is up: makes the release
# files with scripts/package and checks them (tests/package/package_test.sh):
# the Windows zip, whose kvt.exe runs under the session's Wine, the Windows
# setup, installed on Wine prefixes of its own (tests/package/setup_test.sh),
# the Debian package, the manual page, the bash completion and the checksums.
echo "== package"
package_log="$(mktemp)"
bash tests/package/package_test.sh 2>&1 | tee "$package_log"
package_counts="$(sed -n 's/^package: \([0-9]*\) passed, \([0-9]*\) failed$/\1 \2/p' "$package_log")"
[ -n "$package_counts" ] || package_counts="0 1"
passed=$((passed + ${package_counts% *}))
failed=$((failed + ${package_counts#* }))
rm -f "$package_log"
