#!/usr/bin/env bash
# Builds and runs every benchmark program of bench/, then measures the program itself:
#   - headless frames per second of 200 sprites at 540x960, drawn and not drawn (bench_Render)
#   - from the start of `makeover` to its first drawn frame, headless and in a window (the
#     window under its own Xvfb when there is no display)
#   - peak resident memory of the headless demo scene over 600 frames
# Ends with one line per goal and exit status 1 when a goal is missed.
#
#   scripts/bench.sh                   # builds build/default (RelWithDebInfo) first
#   BUILD_DIR=build/mine scripts/bench.sh
#   ONLY_RENDER=1 scripts/bench.sh     # only bench_Render and the program's own figures
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-$root/build/default}
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

scripts/deps.sh
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target lumora_bench makeover >/dev/null
program=$build/src/app/makeover

# --- Every benchmark program ---
for bench in "$build"/bench/bench_*; do
  [[ -x "$bench" ]] || continue
  name=$(basename "$bench")
  [[ -n "${ONLY_RENDER:-}" && "$name" != bench_Render ]] && continue
  echo "== $name"
  if [[ "$name" == bench_Render ]]; then
    "$bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
      --benchmark_out="$work/render.json" --benchmark_out_format=json
  else
    "$bench"
  fi
done

# --- The program's own figures ---
field() {  # field NAME < timing line -> value
  sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" | tail -1
}
median() {  # median of the numbers on stdin
  sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'
}
first_frames() {  # first_frames RUNS ARGS... -> median first_frame_ms
  local runs=$1
  shift
  for _ in $(seq "$runs"); do
    "$program" --data-dir "$work/data" --frames 1 "$@" 2>/dev/null | field first_frame_ms
  done | median
}

echo "== makeover: start to first frame, headless (median of 9)"
headless_first=$(first_frames 9 --headless)
echo "first_frame_ms=$headless_first"

echo "== makeover: start to first frame, window (median of 5)"
window_first=
display=${DISPLAY:-}
if [[ -z "$display" ]] && command -v Xvfb >/dev/null; then
  for n in $(seq 80 199); do
    if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then
      Xvfb ":$n" -screen 0 800x1100x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 100); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.05; done
      display=":$n"
      break
    fi
  done
fi
if [[ -n "$display" ]]; then
  window_first=$(export DISPLAY=$display; first_frames 5)
  echo "first_frame_ms=$window_first (display $display)"
else
  echo "no display and no Xvfb: skipped"
fi

echo "== makeover: headless demo scene, 600 frames"
line=$("$program" --data-dir "$work/data" --headless --frames 600 2>/dev/null | grep '^\[makeover\]')
echo "$line"
peak_rss=$(field peak_rss_mb <<<"$line")
demo_fps=$(field fps <<<"$line")

# --- Goals ---
render_fps() {  # render_fps ARG -> median frames per second of BM_Headless200Sprites/render:ARG
  python3 - "$work/render.json" "$1" <<'EOF'
import json, sys
doc = json.load(open(sys.argv[1]))
for b in doc["benchmarks"]:
    if b["name"] == f"BM_Headless200Sprites/render:{sys.argv[2]}_median":
        print(f"{b['items_per_second']:.0f}")
EOF
}
drawn=$(render_fps 1)
undrawn=$(render_fps 0)

missed=0
goal() {  # goal TEXT VALUE OP LIMIT
  local text=$1 value=$2 op=$3 limit=$4
  if [[ -z "$value" ]]; then
    printf '  %-58s %12s   (not measured)\n' "$text" "-"
    return
  fi
  if awk -v v="$value" -v l="$limit" "BEGIN { exit !(v $op l) }"; then
    printf '  %-58s %12s   ok (%s %s)\n' "$text" "$value" "$op" "$limit"
  else
    printf '  %-58s %12s   MISSED (%s %s)\n' "$text" "$value" "$op" "$limit"
    missed=1
  fi
}
echo "== goals"
goal "headless, drawn, 540x960, 200 sprites (frames/s)" "$drawn" ">=" 300
goal "headless, not drawn, 200 sprites (frames/s)" "$undrawn" ">=" 5000
goal "start to first frame, headless (ms)" "$headless_first" "<=" 150
goal "start to first frame, window (ms)" "$window_first" "<=" 300
goal "peak resident memory, headless demo, 600 frames (MB)" "$peak_rss" "<=" 64
echo "  (headless demo scene: $demo_fps frames/s)"
exit $missed
