#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the normal build (RelWithDebInfo, gcc) and every test;
#   2. the tests again under AddressSanitizer and UndefinedBehaviorSanitizer (-O1), less the
#      ones labelled "external" (they run python3 or mono, which the sanitizers do not see) and
#      "window" (the real program under Xvfb and its GL driver: too slow sanitised to be driven
#      by real X input; the default pass runs them, one at a time);
#   3. the programs that use threads under ThreadSanitizer (-O1), their tests and the races;
#   4. every fuzz target (clang, libFuzzer) for a short time on its seeds (FUZZ_SECONDS, 10);
#   5. the browser build, played in headless Chromium, when emscripten and chromium are there.
# Parallel jobs: cores, bounded by free memory (scripts/jobs.sh). Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(scripts/jobs.sh)
echo "== $jobs parallel jobs"

echo "== build (default)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
echo "== tests (default)"
ctest --preset default -j "$jobs"

echo "== build (asan)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target lumora_tests
echo "== tests (asan)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset asan -j "$jobs" -LE "external|window"

echo "== build (tsan)"
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target lumora_thread_tests
echo "== tests (tsan)"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest --preset tsan -j "$jobs" -L "$(cat build/tsan/thread-test-labels)"

echo "== fuzz (each target ${FUZZ_SECONDS:-10} s)"
scripts/fuzz.sh "${FUZZ_SECONDS:-10}"

# 5. The browser build and its test in headless Chromium, where the machine has the tools
#    (scripts/deps.sh --web installs them): built once, played once.
if command -v em++ >/dev/null && command -v chromium >/dev/null; then
  echo "== browser (scripts/web.sh test)"
  LUMORA_JOBS="$jobs" scripts/web.sh test
else
  echo "== browser: skipped, emscripten and chromium are not installed (scripts/deps.sh --web installs them)"
fi
