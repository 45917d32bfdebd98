#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the normal build, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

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
  ctest --preset asan -j "$jobs"
