#!/usr/bin/env bash
# Builds the libFuzzer targets (in build/asan, the clang build of the sanitized tests) and runs
# each for SECONDS (default 60) on its seeds: the shipped files it reads, fuzz/corpus/<target>/,
# and what earlier runs kept in build/fuzz/corpus/<target>/. Findings go to
# build/fuzz/findings/<target>/. Prints one line per target (executions, corpus size) and exits
# 1 when any target found something.
#
#   scripts/fuzz.sh              # every target, 60 s each
#   scripts/fuzz.sh 600 prefab   # one target, ten minutes
#   FUZZ_PARALLEL=4 scripts/fuzz.sh 600   # four targets at a time
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shift || true
all=(save_reader save_json prefab skeleton preferences services_config remote_config localization)
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all[@]}")

scripts/deps.sh
jobs=$(scripts/jobs.sh)
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target lumora_fuzz
build=$root/build/fuzz
programs=$root/build/asan/fuzz

seeds() {  # seeds TARGET -> the folders of shipped files it starts from
  case $1 in
    save_reader) echo "fuzz/corpus/save_reader"; [[ -d ../shared/nrbf/vectors ]] && echo "../shared/nrbf/vectors" ;;
    prefab) echo "assets/levels assets/scenes" ;;
    skeleton) echo "assets/skeletons" ;;
    services_config) echo "assets/config" ;;
    localization) echo "assets/Localization" ;;
    *) echo "fuzz/corpus/$1" ;;
  esac
}
dict() {  # dict TARGET -> one dictionary file: JSON tokens plus the target's own words
  local out=$build/dict/$1.dict
  mkdir -p "$build/dict"
  case $1 in
    save_reader) cat fuzz/dict/save.dict ;;
    save_json) cat fuzz/dict/json.dict fuzz/dict/save.dict ;;
    prefab) cat fuzz/dict/json.dict fuzz/dict/prefab.dict ;;
    skeleton) cat fuzz/dict/json.dict fuzz/dict/skeleton.dict ;;
    localization) cat fuzz/dict/localization.dict ;;
    *) cat fuzz/dict/json.dict fuzz/dict/config.dict ;;
  esac >"$out"
  echo "$out"
}

run() {  # run TARGET: one fuzzer, its log in build/fuzz/TARGET.log
  local t=$1 corpus=$build/corpus/$1 findings=$build/findings/$1
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  # shellcheck disable=SC2046
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$programs/fuzz_$t" "$corpus" $(seeds "$t") -dict="$(dict "$t")" -max_total_time="$seconds" \
    -max_len=65536 -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$findings/" -print_final_stats=1 \
    >"$build/$t.log" 2>&1 || true
}

# FUZZ_PARALLEL targets at a time (default 1: one core).
parallel=${FUZZ_PARALLEL:-1}
running=0
for t in "${targets[@]}"; do
  if ((running >= parallel)); then
    wait -n
    running=$((running - 1))
  fi
  run "$t" &
  running=$((running + 1))
done
wait

failed=0
for t in "${targets[@]}"; do
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/$t.log" | tail -1)
  found=$(find "$build/findings/$t" -type f | wc -l)
  printf '%-16s %10s executions in %ss, corpus %s files, findings %s\n' "$t" "${runs:-?}" "$seconds" \
    "$(find "$build/corpus/$t" -type f | wc -l)" "$found"
  if [[ -z "$runs" || "$found" -gt 0 ]]; then
    failed=1
    tail -n 40 "$build/$t.log"
  fi
done
exit $failed
