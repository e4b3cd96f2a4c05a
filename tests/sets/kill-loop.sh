#!/usr/bin/env bash
# Apply in place, killed at random moments: a set of a few hundred files of
# mixed sizes is applied to a copy of side A while the process is killed
# (SIGKILL natively; under Wine the Windows process is killed the same way,
# which ends it as TerminateProcess does); after each kill every file of the
# folder is whole, byte for byte its old or its new version, and the same
# command runs again until it finishes. Then the folder is B, one rerun said
# how many files were already at the new version, and no temporary or
# journal file is left.
#   kill-loop.sh KVT [ROUNDS]   (at most ROUNDS kills in one episode, default 20)
# KVT_KILL_SECONDS: how long the episodes go on (default 30; 70 under Wine).
# KVT_KILL_SEED gives the seed of the files and of the moments (by default
# one of its own, printed on failure).
set -u
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/common.sh" "$1"
max_rounds="${2:-20}"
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

# The checksums of every file of A and of B, once.
python3 - <<'PY'
import hashlib, json, os
def sums(root):
    found = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            found[os.path.relpath(p, root)] = hashlib.md5(open(p, "rb").read()).hexdigest()
    return found
json.dump({"a": sums("a"), "b": sums("b")}, open("sums.json", "w"))
PY
# whole FOLDER: every file of FOLDER other than kvt's own temporary files is
# a file of A or of B at that path, with its bytes.
whole() {
  python3 - "$1" <<'PY'
import hashlib, json, os, sys
sums = json.load(open("sums.json"))
bad = []
for d, _, names in os.walk(sys.argv[1]):
    for n in names:
        p = os.path.join(d, n)
        rel = os.path.relpath(p, sys.argv[1])
        s = hashlib.md5(open(p, "rb").read()).hexdigest()
        if not n.startswith(".kvt") and s not in (sums["a"].get(rel), sums["b"].get(rel)):
            bad.append(rel)
for p in bad[:5]:
    print(f"{p} is neither its old nor its new version")
sys.exit(1 if bad else 0)
PY
}
# kill_at WAY MS: runs kvt apply p.kvts x and kills it, its status in
# $status. WAY "time": MS ms after it started. WAY "commit": once its staged
# files in x have dropped to MS % of their most, as they take their names
# (0: all have), in the short time when the folder is part old, part new.
kill_at() {
  local runner=()
  [ "$windows" = 1 ] && runner=(wine)
  python3 - "$1" "$2" "${runner[@]}" "$kvt_path" apply p.kvts x <<'PY'
import os, signal, subprocess, sys, time
way, wait, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def staged():
    return sum(1 for e in os.scandir("x") if e.name.startswith(".kvt") and not e.name.endswith(".ktj"))
with open("run.log", "wb") as log:
    p = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    if way == "time":
        time.sleep(wait / 1000)
    else:
        most = 0
        while p.poll() is None:
            n = staged()
            if n < most and n <= most * wait / 100: break
            most = max(most, n)
    if p.poll() is None:
        p.send_signal(signal.SIGKILL)
        print("killed")
    p.wait()
    sys.exit(p.returncode & 0xFF)
PY
}

cp -a a x
# The time of a whole apply, natively and under Wine: the kills fall within it.
start=$(date +%s%N)
kvt apply p.kvts x
full_ms=$((($(date +%s%N) - start) / 1000000))
[ "$status" = 0 ] || fail "a whole apply: exit $status: $out"
same_tree x b || fail "a whole apply did not make B"

# Episodes from A until the time is up: in each, the apply is killed and run
# again until it ends by itself.
RANDOM=$seed
seconds="${KVT_KILL_SECONDS:-30}"
[ "$windows" = 1 ] && seconds="${KVT_KILL_SECONDS:-70}"
already=0 kills=0 episodes=0 rounds=0
end=$((SECONDS + seconds))
while [ "$failures" = 0 ] && { [ "$SECONDS" -lt "$end" ] || [ "$episodes" = 0 ]; }; do
  episodes=$((episodes + 1))
  rm -rf x && cp -a a x
  finished=0
  for round in $(seq 1 "$max_rounds"); do
    rounds=$((rounds + 1))
    # At a random moment of the apply (now and then after it has ended), or
    # every other time at a random moment of its renames.
    if [ $((RANDOM % 2)) = 0 ]; then
      way=time wait=$((RANDOM % (full_ms + full_ms / 10 + 1)))
    else
      way=commit wait=$((RANDOM % 100))
    fi
    killed="$(kill_at "$way" "$wait")"
    status=$?
    [ "$killed" = killed ] && kills=$((kills + 1))
    grep -q "files were already at the new version" run.log && already=1
    whole x >whole.log ||
      { fail_seed "episode $episodes, round $round, killed by $way at $wait: $(cat whole.log)"; break; }
    # Ended, or killed when it had ended all but its exit: the folder is B
    # (once more the same command would turn it back into A).
    if [ "$status" = 0 ] || { [ -z "$(find x -name '.kvt*')" ] && same_tree x b >/dev/null; }; then
      finished=1
      break
    fi
    [ "$killed" = killed ] || fail_seed "episode $episodes, round $round: exit $status: $(cat run.log)"
  done
  [ "$failures" = 0 ] || break
  # A last run to the end, as a user would, when the kills never let it end.
  if [ "$finished" = 0 ]; then
    kvt apply p.kvts x
    [ "$status" = 0 ] || fail_seed "episode $episodes, the last apply: exit $status: $out"
    grep -q "files were already at the new version" <<<"$out" && already=1
  fi
  same_tree x b || fail_seed "episode $episodes: the folder is not B after its last apply, which said:
$(if [ "$finished" = 1 ]; then cat run.log; else echo "$out"; fi | grep -v "^Changed\|^Added\|^Removed" | head -20)"
  leftover="$(find x -name '.kvt*')"
  [ -z "$leftover" ] || fail_seed "episode $episodes: left behind: $leftover"
done
[ "$kills" -gt 0 ] || fail_seed "no apply was killed"
[ "$already" = 1 ] || fail_seed "no rerun said how many files were already at the new version"
echo "$kills kills in $rounds rounds of $episodes episodes, a whole apply $full_ms ms, seed $seed"
finish
