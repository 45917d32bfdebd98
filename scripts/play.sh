#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Extra arguments go to `makeover`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target makeover
exec build/default/src/app/makeover "$@"
