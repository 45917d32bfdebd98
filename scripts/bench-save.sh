#!/usr/bin/env bash
# The save file's speed and memory goals, measured in one run (bench/SaveFileBench.cpp and the
# real `makeover save write`), ending with one line per goal and exit status 1 when one is
# missed:
#   - load 100,000 stages: at most 20x a memcpy of the file, at most 10.5x the time for 10,000
#   - save 100,000 stages: at most 10.5x the time for 10,000
#   - `makeover save write` of 100,000 stages from JSON: at most 0.4 s and 120 MB
#   - peak memory of loading 10,000 stages the way the game does: at most 4x the file
# With Mono, also the times of .NET's BinaryFormatter on 10,000 stages (tests/data/dotnet).
# The goals take the cold cases (each round from an emptied heap, as the game's one load at its
# start and its saves); the warm ones (the heap keeps the previous round's memory) are printed
# beside them. bench/SaveFileBench.cpp says how each round starts.
#
#   scripts/bench-save.sh                  # builds build/default (RelWithDebInfo) first
#   BUILD_DIR=build/mine scripts/bench-save.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-$root/build/default}
check=$root/tests/data/dotnet/save-file-check.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! log=$(cmake --build "$build" --target bench_SaveFile makeover 2>&1); then
  tail -n 30 <<<"$log" >&2
  echo "bench-save: building bench_SaveFile and makeover in $build failed" >&2
  exit 1
fi
bench=$build/bench/bench_SaveFile
makeover=$build/src/app/makeover

have_mono=
if command -v mono >/dev/null && command -v mcs >/dev/null; then
  have_mono=1
  export SAVE_FILE_CHECK_BIN=$work/check-bin
  bash "$check" write big "$work/dotnet-big.gd"
  export BENCH_DOTNET_FILE=$work/dotnet-big.gd
fi

# Repetitions of all cases interleave at random, so a busy spell of the machine weighs on every
# case alike and the ratios stay fair.
echo "== C++ (median of 15 repetitions, interleaved)"
"$bench" --benchmark_filter='BM_(Save|Load|Memcpy)' --benchmark_repetitions=15 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$work/cpp.json" --benchmark_out_format=json >/dev/null
median() {  # median NAME [COUNTER] -> milliseconds, or the median of the counter
  python3 - "$work/cpp.json" "$1" "${2:-}" <<'PY'
import json, sys
doc = json.load(open(sys.argv[1]))
for b in doc["benchmarks"]:
    if b["name"] == sys.argv[2] + "_median":
        if sys.argv[3]:
            print("%.0f" % b[sys.argv[3]])
        else:
            scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
            print("%.3f" % (b["real_time"] * scale))
PY
}
save10=$(median BM_Save/10000); save100=$(median BM_Save/100000)
load10=$(median BM_Load/10000); load100=$(median BM_Load/100000)
copy100=$(median BM_Memcpy/100000)
wsave10=$(median BM_SaveWarm/10000); wsave100=$(median BM_SaveWarm/100000)
wload10=$(median BM_LoadWarm/10000); wload100=$(median BM_LoadWarm/100000)
loadnet=$(median BM_LoadReferenceFile || true)
printf "  cold: save 10k %8.2f ms   save 100k %8.2f ms (%.1fx)\n  cold: load 10k %8.2f ms   load 100k %8.2f ms (%.1fx)   memcpy 100k %6.2f ms\n" \
  "$save10" "$save100" "$(awk "BEGIN{print $save100/$save10}")" "$load10" "$load100" "$(awk "BEGIN{print $load100/$load10}")" "$copy100"
printf "  warm: save 10k %8.2f ms   save 100k %8.2f ms (%.1fx)\n  warm: load 10k %8.2f ms   load 100k %8.2f ms (%.1fx)\n" \
  "$wsave10" "$wsave100" "$(awk "BEGIN{print $wsave100/$wsave10}")" "$wload10" "$wload100" "$(awk "BEGIN{print $wload100/$wload10}")"
[[ -n $loadnet ]] && printf "  load of BinaryFormatter's 10k file %.2f ms\n" "$loadnet"
printf "  page faults a round, cold: save 10k %s, 100k %s; load 10k %s, 100k %s\n" \
  "$(median BM_Save/10000 page_faults)" "$(median BM_Save/100000 page_faults)" \
  "$(median BM_Load/10000 page_faults)" "$(median BM_Load/100000 page_faults)"

echo "== makeover save write of 100,000 stages from JSON (best of 3 runs, fresh processes)"
"$bench" --write-save 100000 "$work/s100k.gd"
"$makeover" save dump "$work/s100k.gd" > "$work/s100k.json"
write=$(python3 - "$makeover" "$work/s100k.json" "$work/out.gd" <<'PY'
import resource, subprocess, sys, time
best = None
for _ in range(3):
    start = time.monotonic()
    subprocess.run([sys.argv[1], "save", "write", sys.argv[2], sys.argv[3]], check=True, stdout=subprocess.DEVNULL)
    wall = time.monotonic() - start
    best = wall if best is None else min(best, wall)
peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
print("%.3f %.1f" % (best, peak_mb))
PY
)
read -r write_s write_mb <<<"$write"
echo "  $(stat -c %s "$work/s100k.json") bytes of JSON: ${write_s} s, peak ${write_mb} MB"

echo "== Peak memory while loading 10,000 stages (FileExtend::LoadData in a fresh process)"
"$bench" --write-save 10000 "$work/ours.gd"
peak_ours=$("$bench" --peak-memory "$work/ours.gd")
echo "  ours:  $peak_ours"
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<" $2"; }

if [[ -n $have_mono ]]; then
  echo "== .NET's BinaryFormatter (Mono) on the same 10,000 stages"
  start=$(date +%s%N)
  bash "$check" read "$BENCH_DOTNET_FILE" >/dev/null
  echo "  read (start-up, Deserialize and the JSON print): $(( ($(date +%s%N) - start) / 1000000 )) ms"
fi

echo "== Goals (cold cases; load average $(cut -d' ' -f1-3 /proc/loadavg))"
python3 - "$save10" "$save100" "$load10" "$load100" "$copy100" "$write_s" "$write_mb" "$(field ratio "$peak_ours")" <<'PY'
import sys
save10, save100, load10, load100, copy100, write_s, write_mb, peak = map(float, sys.argv[1:9])
rows = [
    ("load 100k: %.1fx a memcpy of the file (%.1f ms vs %.2f ms), <= 20x" % (load100 / copy100, load100, copy100),
     load100 / copy100 <= 20),
    ("load 100k / load 10k: %.1fx, <= 10.5x" % (load100 / load10), load100 / load10 <= 10.5),
    ("save 100k / save 10k: %.1fx, <= 10.5x" % (save100 / save10), save100 / save10 <= 10.5),
    ("save write 100k from JSON: %.2f s, <= 0.4 s" % write_s, write_s <= 0.4),
    ("save write 100k from JSON: %.0f MB peak, <= 120 MB" % write_mb, write_mb <= 120),
    ("peak memory loading 10k: %.2fx the file, <= 4x" % peak, peak <= 4),
]
failed = 0
for text, ok in rows:
    print("  %s  %s" % ("PASS" if ok else "FAIL", text))
    failed += not ok
sys.exit(1 if failed else 0)
PY
