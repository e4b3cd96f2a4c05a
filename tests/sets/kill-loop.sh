#!/usr/bin/env bash
# Apply in place, killed at random moments: a set of a few hundred files of
# mixed sizes is applied to a copy of side A while the process is killed
# (SIGKILL natively; under Wine the Windows process is killed the same way,
# which ends it as TerminateProcess does); after each kill every file of the
# folder is whole, byte for byte its old or its new version, and the same
# command runs again until it finishes. Then the folder is B, one rerun said
# how many files were already at the new version, and no temporary or
# journal file is left.
#   kill-loop.sh KVT [ROUNDS]
# KVT_KILL_SEED gives the seed of the files and of the moments (by default
# one of its own, printed on failure).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh" "$1"
rounds="${2:-40}"
seed="${KVT_KILL_SEED:-$((RANDOM * 32768 + RANDOM))}"
fail_seed() { fail "$* (seed $seed: KVT_KILL_SEED=$seed to repeat)"; }

files=300
[ "$windows" = 1 ] && files=150
python3 - "$seed" "$files" <<'PY'
import os, random, sys
rng = random.Random(int(sys.argv[1]))
for side in "ab":
    os.makedirs(f"{side}/sub", exist_ok=True)
for i in range(int(sys.argv[2])):
    name = f"{'sub/' if i % 3 == 0 else ''}f{i:03}"
    size = rng.randint(1 << 20, 4 << 20) if i % 25 == 0 else rng.randint(0, 64 << 10)
    data = rng.randbytes(size)
    kind = i % 10
    if kind != 9:  # the rest only on B
        open(f"a/{name}", "wb").write(data)
    if kind == 8:  # only on A
        continue
    if kind < 5 and size:  # changed at a few places, or grown
        data = bytearray(data)
        for _ in range(1 + size // 100000):
            data[rng.randrange(size)] ^= 0x5A
        if kind == 4:
            data += rng.randbytes(1000)
    open(f"b/{name}", "wb").write(data)
PY
kvt create -q p.kvts a b
[ "$status" = 0 ] || { fail "create: exit $status: $out"; finish; }

# whole FOLDER: every file of FOLDER other than kvt's own temporary files is
# a file of A or of B at that path, with its bytes.
whole() {
  python3 - "$1" <<'PY'
import hashlib, os, sys
def sums(root):
    found = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            found[os.path.relpath(p, root)] = hashlib.md5(open(p, "rb").read()).hexdigest()
    return found
a, b, x = sums("a"), sums("b"), sums(sys.argv[1])
bad = [p for p, s in x.items()
       if not os.path.basename(p).startswith(".kvt") and s not in (a.get(p), b.get(p))]
for p in bad[:5]:
    print(f"{p} is neither its old nor its new version")
sys.exit(1 if bad else 0)
PY
}

cp -a a x
# The time of a whole apply, natively and under Wine: the kills fall within it.
start=$(date +%s%N)
kvt apply p.kvts x
full_ms=$((($(date +%s%N) - start) / 1000000))
[ "$status" = 0 ] || fail "a whole apply: exit $status: $out"
same_tree x b || fail "a whole apply did not make B"
rm -rf x && cp -a a x

RANDOM=$seed
already=0 done=0 kills=0
for round in $(seq 1 "$rounds"); do
  # Mostly inside the apply, now and then after it has ended.
  delay_ms=$((RANDOM % (full_ms + full_ms / 4 + 1)))
  if [ "$windows" = 1 ]; then
    wine "$kvt_path" apply p.kvts x >run.log 2>&1 </dev/null &
  else
    "$kvt_path" apply p.kvts x >run.log 2>&1 </dev/null &
  fi
  pid=$!
  sleep "$(awk -v ms="$delay_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -KILL "$pid" 2>/dev/null && kills=$((kills + 1))
  wait "$pid"
  status=$?
  grep -qi "already at the new version" run.log && already=1
  whole x >whole.log || { fail_seed "round $round, killed after $delay_ms ms: $(cat whole.log)"; break; }
  if [ "$status" = 0 ]; then done=1; break; fi
  [ "$status" = 137 ] || [ "$windows" = 1 ] || fail_seed "round $round: exit $status: $(cat run.log)"
done
# A last run to the end, as a user would, when the kills never let it end.
if [ "$done" = 0 ]; then
  kvt apply p.kvts x
  [ "$status" = 0 ] || fail_seed "the final apply: exit $status: $out"
  grep -qi "already at the new version" <<<"$out" && already=1
fi
same_tree x b || fail_seed "after $kills kills the folder is not B"
leftover="$(find x -name '.kvt*')"
[ -z "$leftover" ] || fail_seed "left behind: $leftover"
[ "$kills" -eq 0 ] || [ "$already" = 1 ] ||
  fail_seed "no rerun said how many files were already at the new version"
echo "$kills kills in $round rounds, a whole apply $full_ms ms, seed $seed"
finish
