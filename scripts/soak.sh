#!/usr/bin/env bash
# The long soak (make soak). First the window manager on the fake platform for FRAMES frames
# (tests/robust/soak.cpp); then on the hosted machine: the audited window manager with "test", "3d"
# and hostile clients coming and going, and a user dragging, resizing, using the panel and the menu
# all along, for about FRAMES frames of the window manager. The private resident memory of every
# long-lived process is sampled; after the warm-up it must stay flat, and the window manager's frame time must
# not grow. The figures are printed. SOAK_FRAMES and SOAK_SEED choose the length and the seed.
set -euo pipefail
cd "$(dirname "$0")/.."
frames=${SOAK_FRAMES:-1000000}
seed=${SOAK_SEED:-$RANDOM}
build=build/default
out=$build/soak
mkdir -p "$out"

echo "== soak in process: $frames frames, seed $seed"
"$build/tests/robust/wm_soak" "$frames" "$seed"

echo "== soak on the hosted machine: about $frames frames, seed $seed"
RANDOM=$seed
script=$out/soak.script
# A round is about 150 frames of the window manager: scripted input is paced by its frames.
rounds=$((frames / 150 + 1))
{
  echo "expect pixel 130 95 0x3b6ea5"
  echo "exec 3d /var/share/media/obj/demo.obj"
  echo "expect running 3d"
  for round in $(seq 1 "$rounds"); do
    echo "# round $round"
    echo "exec hostile $RANDOM 400"
    # "test" dragged by its header strip and back.
    echo "move 250 100"
    echo "press left"
    echo "move 270 110"
    echo "release left"
    echo "press left"
    echo "move 250 100"
    echo "release left"
    # "test" resized with the shade, larger and back; the super key goes up once the shade is gone.
    echo "move 400 280"
    echo "keydown super"
    echo "press right"
    echo "move 420 300"
    echo "release right"
    echo "wait 5 frames"
    echo "keyup super"
    echo "move 400 280"
    echo "keydown super"
    echo "press right"
    echo "move 380 260"
    echo "release right"
    echo "wait 5 frames"
    echo "keyup super"
    # A panel entry and the menu, twice each.
    echo "move $((40 + RANDOM % 400)) 757"
    echo "click left"
    echo "click left"
    echo "move 10 757"
    echo "click left"
    echo "click left"
    echo "move $((RANDOM % 1000)) $((RANDOM % 700))"
    echo "wait 100 frames"
  done
  echo "expect running wm-audit"
  echo "expect running test"
  echo "expect running 3d"
} >"$script"

samples=$out/memory.txt
log=$out/machine.log
: >"$samples"
"$build/host/machine/machine" --headless --first wm-audit --script "$script" --output "$out" \
  --time-limit $((frames / 100 * 1000 + 600000)) > >(while IFS= read -r line; do
    echo "$(date +%s.%N) $line"
  done >"$log") 2>&1 &
machine=$!
# Every five seconds: the private resident memory (VmRSS less RssShmem: the page blocks a process
# maps are shared memory, and how many of their pages are resident follows what the clients draw)
# of the machine and of each of its processes.
private_kib() {
  awk '/^VmRSS:/ { rss = $2 } /^RssShmem:/ { shmem = $2 } END { print rss - shmem }' \
    "/proc/$1/status" 2>/dev/null || echo 0
}
while kill -0 "$machine" 2>/dev/null; do
  now=$(date +%s)
  echo "$now machine $(private_kib "$machine")" >>"$samples"
  # When the session ends between the test above and this line, the machine has no children left:
  # ps finds none and fails, and the sample holds the machine alone.
  { ps --ppid "$machine" -o pid=,args= 2>/dev/null || true; } | while read -r pid program rest; do
    echo "$now $(basename "$program") $(private_kib "$pid")" >>"$samples"
  done
  sleep 5
done
status=0
wait "$machine" || status=$?
if [ "$status" -ne 0 ]; then
  tail -20 "$log"
  echo "FAIL: the hosted session ended with status $status"
  exit 1
fi

python3 - "$samples" "$log" <<'EOF'
import sys, statistics
samples, log = sys.argv[1], sys.argv[2]
series = {}
for line in open(samples):
    parts = line.split()
    if len(parts) == 3 and parts[2].isdigit():
        series.setdefault(parts[1], []).append(int(parts[2]))
failed = False
for program in ("machine", "wm-audit", "test", "3d"):
    values = series.get(program, [])
    if len(values) < 10:
        print(f"{program}: only {len(values)} samples, not judged")
        continue
    steady = values[len(values) // 5:]
    early, late = steady[: len(steady) // 2], steady[len(steady) // 2:]
    flat = max(late) <= max(early) * 1.05 + 2048
    failed |= not flat
    print(f"{program}: private memory after warm-up {min(steady)}..{max(steady)} KiB; peak {max(early)} KiB "
          f"then {max(late)} KiB: {'flat' if flat else 'GROWS'}")
reports = []
for line in open(log):
    parts = line.split()
    if len(parts) > 3 and parts[1] == "wm-audit:" and parts[3] == "frames":
        reports.append((float(parts[0]), int(parts[2])))
if len(reports) > 10:
    times = [(t1 - t0) / (f1 - f0) * 1e6 for (t0, f0), (t1, f1) in zip(reports, reports[1:])]
    steady = times[len(times) // 5:]
    early, late = statistics.median(steady[: len(steady) // 2]), statistics.median(steady[len(steady) // 2:])
    print(f"wm-audit: {reports[-1][1]} frames; median frame {early:.1f} us then {late:.1f} us")
    failed |= late > 2 * early
sys.exit(1 if failed else 0)
EOF
echo "soak passed"
