#!/usr/bin/env bash
# Prints how many compilers to run at once: one per core, but no more than the memory now free
# allows at 1.5 GB each (a file that pulls in GoogleTest and nlohmann-json takes about 1 GB
# under the sanitizers, and a compiler killed for memory fails the whole build).
# LUMORA_JOBS overrides.
set -euo pipefail
if [[ -n "${LUMORA_JOBS:-}" ]]; then
  echo "$LUMORA_JOBS"
  exit 0
fi
cores=$(nproc)
avail_kb=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo 2>/dev/null || echo 0)
by_memory=$((avail_kb / 1572864))
jobs=$((cores < by_memory ? cores : by_memory))
echo $((jobs < 1 ? 1 : jobs))
