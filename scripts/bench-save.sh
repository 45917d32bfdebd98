#!/usr/bin/env bash
# The save file's speed and memory against .NET's BinaryFormatter (Mono), side by side in one
# run: our writer and reader (bench/SaveFileBench.cpp) on 10,000 and 100,000 stages, the
# reference tool's `bench 10000` and `bench 100000` on the same graph, the ratios, and the
# peak memory of loading 10,000 stages. Ends with one line per goal and exit status 1 when a
# goal is missed.
#
#   scripts/bench-save.sh                  # builds build/default (RelWithDebInfo) first
#   BUILD_DIR=build/mine scripts/bench-save.sh
#   QUICK=1 scripts/bench-save.sh          # skips Mono's 100,000-stage run (about 3 minutes)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-$root/build/default}
tool=$root/../shared/nrbf/nrbf-ref.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! log=$(cmake --build "$build" --target bench_SaveFile 2>&1); then
  tail -n 30 <<<"$log" >&2
  echo "bench-save: building bench_SaveFile in $build failed" >&2
  exit 1
fi
bench=$build/bench/bench_SaveFile

# Repetitions of the four cases interleave at random, so a busy spell of the machine weighs on
# 10k and 100k alike and the 100k/10k ratio stays fair.
echo "== C++ (median of 9 repetitions, interleaved)"
"$bench" --benchmark_filter='BM_(Save|Load)/' --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$work/cpp.json" --benchmark_out_format=json >/dev/null
median() {  # median() NAME -> milliseconds
  python3 - "$work/cpp.json" "$1" <<'EOF'
import json, sys
doc = json.load(open(sys.argv[1]))
for b in doc["benchmarks"]:
    if b["name"] == sys.argv[2] + "_median":
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        print("%.3f" % (b["real_time"] * scale))
EOF
}
save10=$(median BM_Save/10000)
load10=$(median BM_Load/10000)
save100=$(median BM_Save/100000)
load100=$(median BM_Load/100000)
printf "  save 10k %8.2f ms   load 10k %8.2f ms\n  save 100k %7.2f ms   load 100k %7.2f ms\n" \
  "$save10" "$load10" "$save100" "$load100"

echo "== Mono BinaryFormatter (reference tool, median of 5 after a warm-up)"
export NRBF_REF_BIN=${NRBF_REF_BIN:-$work/nrbf-bin}
mono10=$(bash "$tool" bench 10000)
echo "  $mono10"
if [[ -z "${QUICK:-}" ]]; then
  mono100=$(bash "$tool" bench 100000)
  echo "  $mono100"
fi
field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<" $2"; }
mser10=$(field serialize_ms_median "$mono10")
mdes10=$(field deserialize_ms_median "$mono10")

echo "== Peak memory while loading 10,000 stages (FileExtend::LoadData in a fresh process)"
"$bench" --write-save 10000 "$work/ours.gd"
peak_ours=$("$bench" --peak-memory "$work/ours.gd")
peak_mono=$("$bench" --peak-memory "$root/../shared/nrbf/vectors/big.gd")
echo "  ours:  $peak_ours"
echo "  Mono's file: $peak_mono"

echo "== Goals"
python3 - "$save10" "$load10" "$load100" "$mser10" "$mdes10" "$(field ratio "$peak_ours")" "$(field ratio "$peak_mono")" \
  "${mono100:-}" "$save100" <<'EOF'
import re, sys
save10, load10, load100, mser, mdes, peak_ours, peak_mono = map(float, sys.argv[1:8])
mono100, save100 = sys.argv[8], float(sys.argv[9])
rows = [
    ("save 10k: %.1fx faster than Mono (%.1f ms vs %.1f ms), >= 40x" % (mser / save10, save10, mser), mser / save10 >= 40),
    ("load 10k: %.1fx faster than Mono (%.1f ms vs %.1f ms), >= 40x" % (mdes / load10, load10, mdes), mdes / load10 >= 40),
    ("save 10k: %.2f ms, <= 10 ms" % save10, save10 <= 10),
    ("load 10k: %.2f ms, <= 15 ms" % load10, load10 <= 15),
    ("load 100k / load 10k: %.1fx, <= 12x" % (load100 / load10), load100 / load10 <= 12),
    ("peak memory loading 10k (our file): %.2fx the file, <= 4x" % peak_ours, peak_ours <= 4),
    ("peak memory loading 10k (Mono's file): %.2fx the file, <= 4x" % peak_mono, peak_mono <= 4),
]
if mono100:
    m = dict(re.findall(r"(\w+)=([0-9.]+)", mono100))
    print("  (100k: save %.0fx, load %.0fx faster than Mono)" % (float(m["serialize_ms_median"]) / save100,
                                                                float(m["deserialize_ms_median"]) / load100))
failed = 0
for text, ok in rows:
    print("  %s  %s" % ("PASS" if ok else "FAIL", text))
    failed += not ok
sys.exit(1 if failed else 0)
EOF
