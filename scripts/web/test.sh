#!/usr/bin/env bash
# scripts/web.sh test, after the browser build: the npm client for the DevTools protocol, the
# desktop build's headless runner (the screenshot to compare with), then test.mjs.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ ! -d scripts/web/node_modules/chrome-remote-interface ]; then
  (cd scripts/web && npm ci --no-audit --no-fund --silent)
fi
if [ ! -x build/default/src/app/makeover ]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j "${LUMORA_JOBS:-6}" --target makeover
fi
exec node scripts/web/test.mjs build/web build/default/src/app/makeover
