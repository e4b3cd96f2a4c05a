# Sourced by scripts/bench (KVT_BENCH_SETS=0 leaves it out): folder sets on
# two seeded folder pairs, 10,000 files of 4-64 KiB and 200 files of 1-50 MiB,
# each with 10% of its files changed by scattered edits, 2% added and 2%
# removed. kvt create, kvt apply into a new folder and kvt apply in place,
# timed beside `cp -r OLD OUT && sync` (what any tool that writes a whole new
# folder must at least do; kvt flushes what it writes) and `tar -cf - NEW | cat >
# /dev/null` (reading the new folder once; through a pipe, as tar reads no
# file at all when it sees its archive is /dev/null), with their peak memory; and
# rsync's batch mode, which writes a folder's changes to a file and applies
# it, where it is installed. Uses the bench's mean_of, peak_of, fits, $data,
# $bin, $runs and the row helpers.

# make_folder_pair FILES MIN_KIB MAX_KIB: folders a and b in the current folder.
make_folder_pair() {
  python3 - "$@" <<'PY'
import os, random, sys
files, least, most = int(sys.argv[1]), int(sys.argv[2]) << 10, int(sys.argv[3]) << 10
rng = random.Random(files * 7 + least)
# The files are cut from a pool of random bytes at random places: as hard to
# compress as random files, and quick to make.
pool = b"".join(rng.randbytes(1 << 20) for _ in range(min(64, 2 + (most >> 20))))
def piece(size):
    out = bytearray()
    while len(out) < size:
        at = rng.randrange(len(pool) - (1 << 16))
        out += pool[at:at + min(size - len(out), len(pool) - at)]
    return out
for side in "ab":
    for d in range(files // 100 or 1):
        os.makedirs(f"{side}/d{d:03}", exist_ok=True)
for i in range(files):
    name = f"d{i % (files // 100 or 1):03}/f{i:05}"
    data = piece(rng.randint(least, most))
    share = i % 50
    if share != 1:  # 2% only on B: added
        with open(f"a/{name}", "wb") as f: f.write(data)
    if share == 0:  # 2% only on A: removed
        continue
    if share % 10 == 5:  # 10% changed by edits at scattered places
        for _ in range(1 + len(data) // (256 << 10)):
            at = rng.randrange(len(data))
            data[at:at + 64] = rng.randbytes(len(data[at:at + 64]))
    with open(f"b/{name}", "wb") as f: f.write(data)
PY
}

sets_rows=()
# sets_pair NAME FILES MIN_KIB MAX_KIB NEED_MIB RUNS
sets_pair() {
  local name="$1" n="$6" mib cp_sync tar_new create apply_new apply_in_place peak_create peak_new peak_in_place
  fits "sets: $name" "$5" || return 0
  mkdir "$data/sets" && cd "$data/sets"
  note "sets, $name: making the pair"
  make_folder_pair "$2" "$3" "$4"
  sync
  mib="$(du -sm b | cut -f1)"
  note "sets, $name: cp, tar"
  cp_sync="$(mean_of "sets-cp-$name" "$n" "rm -rf out" "sh -c 'cp -r a out && sync'")"
  tar_new="$(mean_of "sets-tar-$name" "$n" true "sh -c 'tar -cf - b | cat > /dev/null'")"
  note "sets, $name: kvt create"
  create="$(mean_of "sets-create-$name" "$n" "rm -f p.kvts" "$bin/kvt create -q p.kvts a b")"
  peak_create="$(peak_of "$bin/kvt" create -q -f p.kvts a b)"
  note "sets, $name: kvt apply into a new folder"
  apply_new="$(mean_of "sets-apply-$name" "$n" "rm -rf out" "$bin/kvt apply -q p.kvts a out")"
  diff -rq out b >/dev/null || { echo "kvt: the set did not make B of $name" >&2; exit 1; }
  rm -rf out
  peak_new="$(peak_of "$bin/kvt" apply -q p.kvts a out)"
  note "sets, $name: kvt apply in place"
  apply_in_place="$(mean_of "sets-in-place-$name" "$n" "sh -c 'rm -rf x && cp -r a x && sync'" \
    "$bin/kvt apply -q p.kvts x")"
  diff -rq x b >/dev/null || { echo "kvt: the set did not turn A into B in place, $name" >&2; exit 1; }
  rm -rf x out && cp -r a x && sync
  peak_in_place="$(peak_of "$bin/kvt" apply -q p.kvts x)"
  local set_bytes
  set_bytes="$(size_of p.kvts)"
  sets_rows+=("| $name, $mib MiB | kvt create | $(ms "$create") | $(ratio "$create" "$cp_sync") | $(ratio "$create" "$tar_new") | $peak_create | $set_bytes |")
  sets_rows+=("| $name | kvt apply, new folder | $(ms "$apply_new") | $(ratio "$apply_new" "$cp_sync") | $(ratio "$apply_new" "$tar_new") | $peak_new | |")
  sets_rows+=("| $name | kvt apply, in place | $(ms "$apply_in_place") | $(ratio "$apply_in_place" "$cp_sync") | $(ratio "$apply_in_place" "$tar_new") | $peak_in_place | |")
  sets_rows+=("| $name | cp -r A OUT && sync | $(ms "$cp_sync") | 1.00 | $(ratio "$cp_sync" "$tar_new") | | |")
  sets_rows+=("| $name | tar -cf - B \| cat > /dev/null | $(ms "$tar_new") | $(ratio "$tar_new" "$cp_sync") | 1.00 | | |")
  if command -v rsync >/dev/null; then
    note "sets, $name: rsync batch"
    local rs_create rs_apply
    rm -rf x && cp -r a x
    rs_create="$(mean_of "sets-rsync-create-$name" "$n" "rm -f batch batch.sh" \
      "rsync -a --delete --no-whole-file --only-write-batch=batch b/ x/")"
    rs_apply="$(mean_of "sets-rsync-apply-$name" "$n" "sh -c 'rm -rf x && cp -r a x && sync'" \
      "sh -c 'rsync -a --delete --read-batch=batch x/ && sync'")"
    diff -rq x b >/dev/null || rs_apply=""
    sets_rows+=("| $name | rsync --only-write-batch | $(ms "$rs_create") | $(ratio "$rs_create" "$cp_sync") | $(ratio "$rs_create" "$tar_new") | | $(size_of batch) |")
    sets_rows+=("| $name | rsync --read-batch + sync, in place | $(ms "$rs_apply") | $(ratio "$rs_apply" "$cp_sync") | $(ratio "$rs_apply" "$tar_new") | | |")
  else
    skipped+=("sets, $name: rsync's batch mode, rsync not installed")
  fi
  cd "$data" && rm -rf "$data/sets"
}
# The small files: A, B, an output, a copy and the set, about 340 MiB each.
sets_pair "10,000 files of 4-64 KiB" 10000 4 64 2048 "$runs"
# The large files, about 5 GiB a folder.
sets_pair "200 files of 1-50 MiB" 200 1024 51200 26000 2

if [ ${#sets_rows[@]} -gt 0 ]; then
  echo
  echo "Folder sets (10% of the files changed by scattered edits, 2% added, 2% removed; times"
  echo "in ms; ratios against \`cp -r A OUT && sync\` and \`tar -cf - B | cat > /dev/null\`; peak = max"
  echo "RSS of kvt in MiB; kvt flushes each file it writes before it takes its name):"
  echo
  echo "| pair | command | ms | / (cp -r + sync) | / tar B | peak MiB | set bytes |"
  echo "|---|---|---:|---:|---:|---:|---:|"
  printf '%s\n' "${sets_rows[@]}"
fi
