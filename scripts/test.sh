#!/usr/bin/env bash
# Installs what is missing, builds and runs every test, each test once:
#   1. the normal build (RelWithDebInfo, gcc): the game, the benchmarks (built, not run) and
#      the test programs labelled "external" (they run python3 or mono, which the sanitizers
#      do not see) and "window" (the real program under Xvfb and its GL driver: too slow
#      sanitised to be driven by real X input), run here, the window tests one at a time;
#   2. every other test under AddressSanitizer and UndefinedBehaviorSanitizer (clang, -O1), in
#      the build that also makes the fuzz targets;
#   3. the programs that use threads under ThreadSanitizer (gcc, -O1), their tests and the races;
#   4. every fuzz target (libFuzzer) for a short time on its seeds (FUZZ_SECONDS, 10);
#   5. the browser build, played in headless Chromium, when emscripten and chromium are there.
# Parallel jobs: cores, bounded by free memory (scripts/jobs.sh). Prints the CPU time of each
# phase. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(scripts/jobs.sh)
echo "== $jobs parallel jobs"

# CPU time (user + system of the finished programs) of each phase, and the total at the end.
cpu_seconds() {  # fields 16 and 17 of /proc/PID/stat: the waited-for children's user and system ticks
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.1f", ($14 + $15) / hz }' "/proc/$$/stat"
}
phase_name="" phase_start=0
phase() {  # phase NAME: ends the phase before (prints its CPU time) and starts NAME
  local now
  now=$(cpu_seconds)
  [[ -n $phase_name ]] && awk -v n="$phase_name" -v a="$phase_start" -v b="$now" \
    'BEGIN { printf "== cpu: %s %.1f min\n", n, (b - a) / 60 }'
  phase_name=$1 phase_start=$now
  [[ -n $1 ]] && echo "== $1"
  return 0
}

phase "build (default)"
# On CI (CI=true) the normal build is there to run the window and external tests and to prove
# that the game and the benchmarks build with gcc; how fast its code runs is not what it tests.
# So it is optimised for debugging (-Og, half the compilers' time of -O2; the rasteriser keeps
# its own -O3) and keeps line tables only (-g1), so backtraces keep their file and line. A
# developer's tree keeps -O2 and its full debug info.
default_flags=()
if [[ ${CI:-} == true ]]; then
  default_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-Og -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-Og -g1 -DNDEBUG")
fi
cmake --preset default "${default_flags[@]}" >/dev/null
cmake --build --preset default -j "$jobs" --target lumora_plain_tests lumora_bench
phase "tests (default)"
ctest --preset default -j "$jobs" -L "external|window"

phase "build (asan)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target lumora_tests lumora_fuzz
phase "tests (asan)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -j "$jobs" -LE "external|window"

phase "build (tsan)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target lumora_thread_tests
phase "tests (tsan)"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j "$jobs" -L "$(cat build/tsan/thread-test-labels)"

phase "fuzz (each target ${FUZZ_SECONDS:-10} s)"
scripts/fuzz.sh "${FUZZ_SECONDS:-10}"

# 5. The browser build and its test in headless Chromium, where the machine has the tools
#    (scripts/deps.sh --web installs them): built once, played once.
if command -v em++ >/dev/null && command -v chromium >/dev/null; then
  phase "browser (scripts/web.sh test)"
  LUMORA_JOBS="$jobs" scripts/web.sh test
else
  echo "== browser: skipped, emscripten and chromium are not installed (scripts/deps.sh --web installs them)"
fi
phase ""
awk -v t="$(cpu_seconds)" 'BEGIN { printf "== cpu: total %.1f min\n", t / 60 }'
