#!/usr/bin/env bash
# The game in a browser (README "In a browser"):
#   scripts/web.sh           builds the page, the wasm and the preloaded assets into build/web/
#   scripts/web.sh serve     builds, then serves build/web/ on http://127.0.0.1:8060/
#   scripts/web.sh test      builds, serves, and plays Level_1 in headless Chromium
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --web
# em++ runs its tools under node; a node that is not Debian's does not find Debian's modules.
if [ "$(command -v node)" != /usr/bin/node ] || [ -z "${NODE_PATH:-}" ]; then
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
fi
jobs=${LUMORA_JOBS:-6}

build() {
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/web -j "$jobs"
}

case "${1:-build}" in
  build) build ;;
  serve) build; exec node scripts/web/serve.mjs build/web "${2:-8060}" ;;
  test) build; exec scripts/web/test.sh ;;
  *) echo "scripts/web.sh: unknown command '$1' (build, serve or test)" >&2; exit 2 ;;
esac
